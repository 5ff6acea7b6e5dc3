// Field: a column of the current row, read and written as typed text
// through the formatting module.
#include "data/dataset.h"
#include "data/dataset_interno.h"
#include "data/sem_valor.h"
#include "data/erros.h"

#include "data/sessao.h"

#include "core/formato.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/pagina_bruta.h"
#include "data/textos_por_endereco.h"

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

/// A whole number outside the range of the field's column, told in the
/// user's language.
ErroBanco valorForaDaFaixa(qint64 valor, const QString& campo, qint64 minimo, qint64 maximo)
{
    return ErroBanco(QString::fromUtf8("%1 não é um valor válido para o campo '%2'. A faixa permitida é de %3 a %4")
                         .arg(valor)
                         .arg(campo)
                         .arg(minimo)
                         .arg(maximo));
}

} // namespace

using namespace cursores;

namespace cursores {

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
    if (tipoDoValor(v) == QMetaType::QDate)
        return v.toDate();
    if (tipoDoValor(v) == QMetaType::QDateTime)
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

QStringList listaCamposGuardada(const QString& s)
{
    // A module's creation hands the same few lists over and over, most of
    // them literals: found by the text's address before the text is hashed.
    thread_local TextosPorEndereco<QStringList> recentes;
    if (const QStringList* r = recentes.acha(s))
        return *r;
    thread_local QHash<QString, QStringList> feitas;
    auto it = feitas.constFind(s);
    if (it == feitas.cend()) {
        if (feitas.size() > 256)
            feitas.clear();
        it = feitas.insert(textoProprio(s), listaCampos(s));
    }
    recentes.lembra(s, it.value());
    return it.value();
}

[[noreturn]] void erroEstado(const DataSet& ds)
{
    throw ErroBanco(QStringLiteral("O conjunto de dados não está em alteração nem em inclusão"));
}

// A data field is written while its row is edited or included; a
// calculated one also while the row's fields are calculated.
void verificaEscrita(const DataSet& ds, TipoDeCampo kind)
{
    const auto est = ds.State();
    if (kind == TipoDeCampo::Dados) {
        if (est != dsEdit && est != dsInsert)
            erroEstado(ds);
    } else if (est != dsCalcFields && est != dsEdit && est != dsInsert) {
        erroEstado(ds);
    }
}

} // namespace cursores

// ===================================================================== Field

const QVariant& Field::bruto() const
{
    // A reference into the current row: the getters run on every row walked.
    static const QVariant nulo;
    ds_->emDia();
    if (kind_ == TipoDeCampo::Lookup && ds_->estado_ != dsCalcFields) {
        valorLookup_ = ds_->valorLookup(*this);
        return valorLookup_;
    }
    if (ds_->emprestado_ && kind_ == TipoDeCampo::Dados)
        return ds_->valorEmprestado(*this);
    if (kind_ == TipoDeCampo::Calculado && ds_->estado_ != dsCalcFields && ds_->calculoPendente_) {
        if (Calculo)
            ds_->calculaCampo(*this);
        else
            ds_->calculaJa();
    }
    if (slot_ < 0 || slot_ >= ds_->atual_.size())
        return nulo;
    if (ds_->paginaAtual_)
        ds_->decodifica(slot_);
    // Read without a write access: the row shown may be one shared with
    // others (the cursor's kept empty row), which a write access would copy.
    const DataSet::Registro& atual = ds_->atual_;
    if (!DataSet::naoLido(atual[slot_]))
        return atual[slot_];
    ds_->completaNaoLidos(slot_);
    return std::as_const(ds_->atual_)[slot_];
}

const PaginaBruta* Field::celula(int& linha, int& coluna) const
{
    const DataSet& d = *ds_;
    d.emDia();
    if (d.emprestado_) {
        // A row lent by textoEm: a cell not yet taken from its page is read there.
        if (kind_ != TipoDeCampo::Dados || !d.paginaEmprestada_ || slot_ < 0 || slot_ >= d.nDados_
            || slot_ >= d.emprestado_->size() || !d.porLerEm(*d.emprestado_, slot_))
            return nullptr;
        coluna = d.paginaEmprestada_->colunaDe(slot_);
        if (coluna < 0)
            return nullptr;
        linha = d.indiceEmprestado_;
        return d.paginaEmprestada_;
    }
    if (kind_ != TipoDeCampo::Dados || !d.paginaAtual_ || slot_ < 0 || slot_ >= d.nDados_
        || d.lidoEm_[size_t(slot_)] == d.geracao_)
        return nullptr;
    coluna = d.paginaAtual_->colunaDe(slot_);
    if (coluna < 0) // left out of the read, or no column: the usual way
        return nullptr;
    linha = d.indiceAtual_;
    return d.paginaAtual_.get();
}

namespace {
bool tipoInteiro(TipoCampo t) { return t == TipoCampo::Smallint || t == TipoCampo::Integer || t == TipoCampo::AutoInc; }
bool tipoReal(TipoCampo t) { return t == TipoCampo::Float || t == TipoCampo::Currency || t == TipoCampo::BCD; }

// Fields of cursors let go, for the next cursors' fields. The C library's
// own per-thread cache keeps only a few blocks of one size, fewer than the
// fields of one cursor, so the rest would take its slower path both ways.
thread_local bool t_fieldsEncerrados = false;
struct FieldsLivres {
    std::vector<void*> livres;
    ~FieldsLivres()
    {
        t_fieldsEncerrados = true;
        for (void* p : livres)
            ::operator delete(p);
    }
};
FieldsLivres* fieldsLivres()
{
    if (t_fieldsEncerrados)
        return nullptr;
    thread_local FieldsLivres l;
    return &l;
}
} // namespace

Field::DefLookup& Field::lookup()
{
    if (!busca_)
        busca_ = std::make_unique<Busca>();
    return *busca_;
}

const Field::DefLookup& Field::lookup() const
{
    static const DefLookup nenhuma;
    return busca_ ? *busca_ : nenhuma;
}

void* Field::operator new(std::size_t n)
{
    if (n == sizeof(Field))
        if (FieldsLivres* l = fieldsLivres()) {
            if (!l->livres.empty()) {
                void* p = l->livres.back();
                l->livres.pop_back();
                return p;
            }
            // Room for what a few wide cursors hold, taken here (the
            // release may not allocate).
            l->livres.reserve(1024);
        }
    return ::operator new(n);
}

void Field::operator delete(void* p, std::size_t n) noexcept
{
    if (p && n == sizeof(Field))
        if (FieldsLivres* l = fieldsLivres(); l && l->livres.size() < l->livres.capacity()) {
            l->livres.push_back(p);
            return;
        }
    ::operator delete(p);
}

namespace {
// Whether a value read from a field counts as empty: a look-up field's value
// is looked up on each read, so each getter reads once and asks this.
bool vazio(const QVariant& v, TipoCampo tipo)
{
    if (semValor(v))
        return true;
    if (!tipoTexto(tipo))
        return false;
    if (tipoDoValor(v) == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->isEmpty();
    return v.toString().isEmpty();
}
} // namespace

bool Field::IsNull() const
{
    int l = 0, c = 0;
    if (tipoTexto(tipo_) || tipoInteiro(tipo_) || tipoReal(tipo_))
        if (const PaginaBruta* p = celula(l, c))
            return tipoTexto(tipo_) ? p->vazioEm(l, c) : p->nulo(l, c);
    return vazio(bruto(), tipo_);
}

QVariant Field::Value() const
{
    const QVariant& v = bruto();
    return vazio(v, tipo_) ? QVariant() : v;
}

namespace {
/// "dd/MM/yyyy" without the locale's formatter: a list shows a date or two
/// on every row. Years outside four digits keep Qt's own form.
QString dataCurta(int ano, int mes, int dia)
{
    const char16_t t[10] = {char16_t(u'0' + dia / 10), char16_t(u'0' + dia % 10), u'/',
                            char16_t(u'0' + mes / 10), char16_t(u'0' + mes % 10), u'/',
                            char16_t(u'0' + ano / 1000), char16_t(u'0' + ano / 100 % 10),
                            char16_t(u'0' + ano / 10 % 10), char16_t(u'0' + ano % 10)};
    return QString(reinterpret_cast<const QChar*>(t), 10);
}

QString dataCurta(const QDate& d)
{
    // one calendar conversion for the three parts
    int dia = 0, mes = 0, ano = 0;
    if (d.isValid())
        d.getDate(&ano, &mes, &dia);
    if (!d.isValid() || ano < 1 || ano > 9999)
        return d.toString(QStringLiteral("dd/MM/yyyy"));
    const char16_t t[10] = {char16_t(u'0' + dia / 10), char16_t(u'0' + dia % 10), u'/',
                            char16_t(u'0' + mes / 10), char16_t(u'0' + mes % 10), u'/',
                            char16_t(u'0' + ano / 1000), char16_t(u'0' + ano / 100 % 10),
                            char16_t(u'0' + ano / 10 % 10), char16_t(u'0' + ano % 10)};
    return QString(reinterpret_cast<const QChar*>(t), 10);
}

/// QString::number's text of a whole number, without the locale's machinery.
/// The number's digits written into `destino`, in its own block when no
/// one else holds it.
void textoInteiro(qint64 n, QString& destino)
{
    quint64 u = n < 0 ? 0 - quint64(n) : quint64(n);
    char16_t d[24];
    int k = int(escreveDigitos(u, d + std::size(d)) - d);
    if (n < 0)
        d[--k] = u'-';
    escreveNoTexto(destino, reinterpret_cast<const QChar*>(d + k), qsizetype(std::size(d)) - k);
}

QString textoInteiro(qint64 n)
{
    QString r;
    textoInteiro(n, r);
    return r;
}
} // namespace

QString Field::AsString() const
{
    int l = 0, c = 0;
    if (tipo_ == TipoCampo::String || tipo_ == TipoCampo::Memo) {
        if (const PaginaBruta* p = celula(l, c))
            return p->textoEm(l, c);
    } else if (tipo_ == TipoCampo::Date) {
        // the engine's "yyyy-mm-dd" turned round, with no date between
        int a = 0, m = 0, d = 0;
        if (const PaginaBruta* p = celula(l, c); p && p->dataIsoEm(l, c, a, m, d))
            return dataCurta(a, m, d);
    } else if (tipoInteiro(tipo_)) {
        // A number's text straight from its cell, with no value between.
        if (const PaginaBruta* p = celula(l, c))
            return p->nulo(l, c) ? QString() : textoInteiro(p->inteiroEm(l, c));
    } else if (tipoReal(tipo_)) {
        if (const PaginaBruta* p = celula(l, c))
            return p->nulo(l, c) ? QString() : FloatToStr(p->realEm(l, c, tipo_));
    } else if (tipo_ == TipoCampo::Boolean) {
        // the cell's value without decoding it into the row
        if (const PaginaBruta* p = celula(l, c)) {
            if (p->nulo(l, c))
                return QString();
            return p->valor(l, c, tipo_).toBool() ? QStringLiteral("True") : QStringLiteral("False");
        }
    }
    const QVariant& v = bruto();
    if (vazio(v, tipo_))
        return QString();
    switch (tipo_) {
    case TipoCampo::Float:
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        return FloatToStr(tipoDoValor(v) == QMetaType::QString ? AsFloat() : v.toDouble());
    case TipoCampo::Date:
        return dataCurta(leData(v));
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
        // Text read from a row is held as a QString: shared, not converted.
        if (tipoDoValor(v) == QMetaType::QString)
            return *static_cast<const QString*>(v.constData());
        return v.toString();
    }
}

qint64 Field::AsInteger() const
{
    int l = 0, c = 0;
    if (tipoInteiro(tipo_)) {
        if (const PaginaBruta* p = celula(l, c))
            return p->inteiroEm(l, c);
    } else if (tipoReal(tipo_)) {
        if (const PaginaBruta* p = celula(l, c))
            return qint64(std::nearbyint(p->realEm(l, c, tipo_)));
    }
    const QVariant& v = bruto();
    if (vazio(v, tipo_))
        return 0;
    if (tipoDoValor(v) == QMetaType::QString) {
        // Conversion failures keep the program's standing texts, the ones
        // StrToInt, StrToFloat and StrToDate give for typed text.
        double d = 0;
        if (!leNumeroDoMotor(v.toString(), d))
            throw ErroBanco(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return qint64(std::nearbyint(d));
    }
    if (tipoDoValor(v) == QMetaType::Double)
        return qint64(std::nearbyint(v.toDouble()));
    if (tipoDoValor(v) == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toLongLong();
}

double Field::AsFloat() const
{
    int l = 0, c = 0;
    if (tipoReal(tipo_)) {
        if (const PaginaBruta* p = celula(l, c))
            return p->realEm(l, c, tipo_);
    } else if (tipoInteiro(tipo_)) {
        if (const PaginaBruta* p = celula(l, c))
            return double(p->inteiroEm(l, c));
    }
    const QVariant& v = bruto();
    if (vazio(v, tipo_))
        return 0;
    if (tipoDoValor(v) == QMetaType::QString) {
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
    const QVariant& v = bruto();
    if (vazio(v, tipo_))
        return QDate();
    return leData(v);
}

QTime Field::AsTime() const
{
    const QVariant& v = bruto();
    if (vazio(v, tipo_))
        return QTime();
    if (tipoDoValor(v) == QMetaType::QTime)
        return v.toTime();
    if (tipoDoValor(v) == QMetaType::QDateTime)
        return v.toDateTime().time();
    return Banco::doMotor(v, TipoCampo::Time).toTime();
}

QDateTime Field::AsDateTime() const
{
    const QVariant& v = bruto();
    if (vazio(v, tipo_))
        return QDateTime();
    if (tipoDoValor(v) == QMetaType::QDateTime)
        return v.toDateTime();
    if (tipoDoValor(v) == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (tipoDoValor(v) == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    const QVariant t = Banco::doMotor(v, TipoCampo::DateTime);
    if (t.toDateTime().isValid())
        return t.toDateTime();
    return leData(v).startOfDay();
}

bool Field::AsBoolean() const
{
    const QVariant& v = bruto();
    if (vazio(v, tipo_))
        return false;
    if (tipoDoValor(v) == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == "true" || s == "t" || s == "1" || s == "s" || s == "sim";
    }
    return v.toBool();
}

QByteArray Field::AsBytes() const
{
    const QVariant& v = bruto();
    return vazio(v, tipo_) ? QByteArray() : v.toByteArray();
}

QString Field::DisplayText() const
{
    if (DisplayFormat.isEmpty())
        return AsString();
    if (IsNull())
        return QString();
    if (tipo_ == TipoCampo::Date || tipo_ == TipoCampo::DateTime)
        return FormatDateTime(DisplayFormat, AsDateTime());
    if (tipoNumerico(tipo_))
        return mascara().aplica(AsFloat());
    return AsString();
}

const MascaraFloat& Field::mascara() const
{
    // A grid formats the column's every cell with the same mask; a screen
    // may set another at any time.
    if (!mascara_ || mascara_->texto() != DisplayFormat)
        mascara_ = std::make_shared<const MascaraFloat>(DisplayFormat);
    return *mascara_;
}

// The same texts as DisplayText, for the field types a grid shows most,
// without lending the row to the fields: each reads what AsString, IsNull
// and AsFloat would read there.
bool Field::textoDaCelula(const PaginaBruta& p, int l, int c, QString& r) const
{
    const bool comMascara = !DisplayFormat.isEmpty();
    switch (tipo_) {
    case TipoCampo::String:
    case TipoCampo::Memo:
        p.textoEm(l, c, r);
        return true;
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
    case TipoCampo::AutoInc:
        if (qint64 n = 0; !p.inteiroSeNaoNulo(l, c, n))
            r = QString();
        else if (comMascara)
            mascara().aplica(double(n), r);
        else
            textoInteiro(n, r);
        return true;
    case TipoCampo::Float:
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        if (double d = 0; !p.realSeNaoNulo(l, c, tipo_, d))
            r = QString();
        else if (comMascara)
            mascara().aplica(d, r);
        else
            FloatToStr(d, r);
        return true;
    case TipoCampo::Date: {
        if (comMascara)
            return false;
        if (int a = 0, m = 0, d = 0; p.dataIsoEm(l, c, a, m, d)) {
            r = dataCurta(a, m, d);
            return true;
        }
        const QVariant v = p.valor(l, c, tipo_);
        r = vazio(v, tipo_) ? QString() : dataCurta(leData(v));
        return true;
    }
    case TipoCampo::Boolean:
        // a mask changes nothing of a flag's text
        if (p.nulo(l, c))
            r = QString();
        else
            r = p.valor(l, c, tipo_).toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return true;
    default:
        return false;
    }
}

bool Field::textoDoValor(const QVariant& v, QString& r) const
{
    // A grid's key cells: an integer the row holds, with no mask.
    if (const qlonglong* n = cursores::proprioDoTipo<qlonglong>(v);
        n && DisplayFormat.isEmpty() && tipoInteiro(tipo_)) {
        textoInteiro(*n, r);
        return true;
    }
    if (!v.isValid() || v.isNull()) {
        r = QString();
        return true;
    }
    const bool comMascara = !DisplayFormat.isEmpty();
    const int t = tipoDoValor(v);
    if (tipoTexto(tipo_) && t == QMetaType::QString) {
        // the row's own text, shared
        const QString& s = *static_cast<const QString*>(v.constData());
        r = s.isEmpty() ? QString() : s;
        return true;
    }
    if (tipoInteiro(tipo_) && (t == QMetaType::LongLong || t == QMetaType::Int)) {
        const qint64 n = t == QMetaType::Int ? *static_cast<const int*>(v.constData())
                                             : *static_cast<const qint64*>(v.constData());
        if (comMascara)
            mascara().aplica(double(n), r);
        else
            textoInteiro(n, r);
        return true;
    }
    if (tipoReal(tipo_) && t == QMetaType::Double) {
        const double d = *static_cast<const double*>(v.constData());
        if (comMascara)
            mascara().aplica(d, r);
        else
            FloatToStr(d, r);
        return true;
    }
    // a date the row holds (one of its key or order): AsString's own text
    if (tipo_ == TipoCampo::Date && !comMascara) {
        r = vazio(v, tipo_) ? QString() : dataCurta(leData(v));
        return true;
    }
    return false;
}

void Field::SetValue(const QVariant& entrada)
{
    verificaEscrita(*ds_, kind_);
    // A value already of the field's own kind (a row copied from a cursor of
    // the same layout, a figure computed) is kept as it comes, after the
    // same checks the conversions below make: a row of a hundred fields
    // set one by one is otherwise a copy and a conversion each.
    switch (tipoDoValor(entrada)) {
    case QMetaType::QString:
        if ((tipo_ == TipoCampo::String || tipo_ == TipoCampo::Memo) && !semValor(entrada)) {
            const QString& s = *static_cast<const QString*>(entrada.constData());
            if (!s.isEmpty() && (tipo_ == TipoCampo::Memo || tamanho_ <= 0 || s.size() <= tamanho_)) {
                verificaTextoGravavel(s);
                guardaComoVeio(entrada);
                return;
            }
        }
        break;
    case QMetaType::LongLong:
        if ((tipo_ == TipoCampo::Smallint || tipo_ == TipoCampo::Integer || tipo_ == TipoCampo::AutoInc) && !semValor(entrada)) {
            const qint64 n = *static_cast<const qint64*>(entrada.constData());
            if (tipo_ == TipoCampo::Smallint && (n < -32768 || n > 32767))
                throw valorForaDaFaixa(n, nome_, -32768, 32767);
            if (tipo_ != TipoCampo::Smallint
                && (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()))
                throw valorForaDaFaixa(n, nome_, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            guardaComoVeio(entrada);
            return;
        }
        break;
    case QMetaType::Double:
        if ((tipo_ == TipoCampo::Float || tipo_ == TipoCampo::Currency || tipo_ == TipoCampo::BCD) && !semValor(entrada)) {
            defineReal(*static_cast<const double*>(entrada.constData()));
            return;
        }
        break;
    default:
        break;
    }
    QVariant v = entrada;
    if (!semValor(v)) {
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
        case TipoCampo::AutoInc: {
            qint64 n = 0;
            if (tipoDoValor(v) == QMetaType::QString) {
                const QString s = v.toString().trimmed();
                if (s.isEmpty()) {
                    v = QVariant();
                    break;
                }
                const std::optional<qint64> lido = LeInteiro(s);
                if (!lido)
                    throw ErroBanco(QStringLiteral("'%1' is not a valid integer value").arg(s));
                n = *lido;
            } else if (tipoDoValor(v) == QMetaType::Double) {
                n = qint64(std::nearbyint(v.toDouble()));
            } else if (tipoDoValor(v) == QMetaType::Int) {
                n = *static_cast<const int*>(v.constData()); // the common case, without Qt's conversion
            } else if (tipoDoValor(v) == QMetaType::LongLong) {
                n = *static_cast<const qint64*>(v.constData());
            } else {
                n = v.toLongLong();
            }
            if (tipo_ == TipoCampo::Smallint && (n < -32768 || n > 32767))
                throw valorForaDaFaixa(n, nome_, -32768, 32767);
            // A 32-bit column would keep it wrapped on one engine and refuse
            // it at the post on the other.
            if (tipo_ != TipoCampo::Smallint
                && (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()))
                throw valorForaDaFaixa(n, nome_, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            v = n;
            break;
        }
        case TipoCampo::Float:
        case TipoCampo::Currency:
        case TipoCampo::BCD: {
            double d = 0;
            if (tipoDoValor(v) == QMetaType::QString) {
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
            } else if (tipoDoValor(v) == QMetaType::Double) {
                d = *static_cast<const double*>(v.constData()); // the common case, without Qt's conversion
            } else {
                d = v.toDouble();
            }
            if (!std::isfinite(d))
                throw ErroBanco(QStringLiteral("Valor numérico inválido para o campo '%1'").arg(nome_));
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
            if (tipoDoValor(v) != QMetaType::QTime) {
                const QVariant t = tipoDoValor(v) == QMetaType::QDateTime ? QVariant(v.toDateTime().time())
                                                                       : Banco::doMotor(v, TipoCampo::Time);
                if (!t.toTime().isValid())
                    throw ErroBanco(QStringLiteral("'%1' is not a valid time").arg(v.toString()));
                v = t;
            }
            break;
        case TipoCampo::DateTime:
            if (tipoDoValor(v) == QMetaType::QDate)
                v = v.toDate().startOfDay();
            else if (tipoDoValor(v) != QMetaType::QDateTime) {
                QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
                if (!t.isValid())
                    t = Banco::doMotor(v, TipoCampo::DateTime).toDateTime();
                if (!t.isValid())
                    throw ErroBanco(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
                v = t;
            }
            break;
        case TipoCampo::Boolean:
            if (tipoDoValor(v) == QMetaType::QString) {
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
        ds_->atual_[slot_] = std::move(v);
    if (kind_ == TipoDeCampo::Dados)
        ds_->campoMudou(*this);
}

bool Field::jaGuarda(const QVariant& v) const
{
    const DataSet& d = *ds_;
    if (kind_ != TipoDeCampo::Dados || OnChange || !d.emEdicao() || slot_ < 0 || slot_ >= d.atual_.size()
        || size_t(slot_) >= d.mudou_.size() || !d.mudou_[size_t(slot_)])
        return false;
    const QVariant& atual = std::as_const(d.atual_)[slot_];
    return atual.metaType() == v.metaType() && semValor(atual) == semValor(v) && atual == v;
}

void Field::SetAsString(const QString& s) { SetValue(s.isEmpty() ? QVariant() : QVariant(s)); }

void Field::guardaComoVeio(const QVariant& v)
{
    if (slot_ >= 0 && slot_ < ds_->atual_.size())
        ds_->atual_[slot_] = v;
    if (kind_ == TipoDeCampo::Dados)
        ds_->campoMudou(*this);
}

void Field::defineReal(double d)
{
    if (tipo_ != TipoCampo::Float && tipo_ != TipoCampo::Currency && tipo_ != TipoCampo::BCD) {
        SetValue(QVariant(d));
        return;
    }
    // What SetValue does with a double, without a QVariant made, copied and
    // taken apart on the way.
    verificaEscrita(*ds_, kind_);
    if (!std::isfinite(d))
        throw ErroBanco(QStringLiteral("Valor numérico inválido para o campo '%1'").arg(nome_));
    if (tipo_ != TipoCampo::Float)
        d = std::round(d * 10000.0) / 10000.0;
    if (slot_ >= 0 && slot_ < ds_->atual_.size())
        ds_->atual_[slot_].setValue(d);
    if (kind_ == TipoDeCampo::Dados)
        ds_->campoMudou(*this);
}


} // namespace krav
