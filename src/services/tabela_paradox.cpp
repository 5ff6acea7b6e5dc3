#include "services/tabela_paradox.h"

#include "data/catalogo.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTime>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>

namespace krav {

namespace {

/// Days as the tables count them (day 1 is 1 January of year 1).
long diasParadox(const QDate& d) { return PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425; }

QByteArray windows1252(const QString& s)
{
    QStringEncoder cp(QStringEncoder::Latin1);
    if (auto e = QStringConverter::encodingForName("windows-1252"))
        cp = QStringEncoder(*e);
    return cp.encode(s);
}

void inicia()
{
    static const bool iniciada = (PX_boot(), true);
    (void)iniciada;
}

/// Bytes a field takes in the record.
int bytes(const CampoParadox& c)
{
    switch (c.tipo) {
    case pxfAlpha: return c.tamanho;
    case pxfShort: return 2;
    case pxfLogical: return 1;
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime: return 4;
    case pxfMemoBLOb:
    case pxfBLOb: return c.tamanho + 10;
    default: return 8;
    }
}

/// The field list the library takes over (and frees with its document).
pxfield_t* definicao(const std::vector<CampoParadox>& campos, int n)
{
    auto* def = static_cast<pxfield_t*>(std::calloc(size_t(n), sizeof(pxfield_t)));
    for (int k = 0; k < n; ++k)
        def[k] = {strdup(campos[size_t(k)].nome.constData()), campos[size_t(k)].tipo, bytes(campos[size_t(k)]), 0};
    return def;
}

} // namespace

std::vector<CampoParadox> camposParadox(const DefTabela& def)
{
    std::vector<CampoParadox> r;
    for (const DefCampo& c : def.campos) {
        CampoParadox p;
        p.nome = c.nome.left(25).toLatin1();
        switch (c.tipo) {
        case TipoCampo::String: p.tipo = pxfAlpha; p.tamanho = qBound(1, c.tamanho, 255); break;
        case TipoCampo::Smallint: p.tipo = pxfShort; break;
        case TipoCampo::Integer: p.tipo = pxfLong; break;
        case TipoCampo::AutoInc: p.tipo = pxfLong; break;
        case TipoCampo::Float: p.tipo = pxfNumber; break;
        case TipoCampo::Currency:
        case TipoCampo::BCD: p.tipo = pxfCurrency; break;
        case TipoCampo::Date: p.tipo = pxfDate; break;
        case TipoCampo::Time: p.tipo = pxfTime; break;
        case TipoCampo::DateTime: p.tipo = pxfTimestamp; break;
        case TipoCampo::Boolean: p.tipo = pxfLogical; break;
        case TipoCampo::Memo: p.tipo = pxfMemoBLOb; p.tamanho = 30; break;
        case TipoCampo::Blob: p.tipo = pxfBLOb; p.tamanho = 10; break;
        }
        r.push_back(p);
    }
    return r;
}

struct TabelaParadox::Dados {
    pxdoc_t* doc = nullptr;
    std::vector<CampoParadox> campos;
    int chaves = 0;
    ~Dados()
    {
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
        }
    }
};

TabelaParadox::TabelaParadox() : d_(std::make_unique<Dados>()) { inicia(); }

TabelaParadox::~TabelaParadox() = default;

QString TabelaParadox::cria(const QString& arquivo, const std::vector<CampoParadox>& campos, int chaves,
                            const QString& arquivoMemo)
{
    const QString nome = QFileInfo(arquivo).fileName();
    d_ = std::make_unique<Dados>();
    d_->campos = campos;
    d_->chaves = chaves;
    d_->doc = PX_new();
    QFile::remove(arquivo);
    if (!arquivoMemo.isEmpty())
        QFile::remove(arquivoMemo);
    const QByteArray caminho = QFile::encodeName(arquivo);
    if (!d_->doc
        || PX_create_file(d_->doc, definicao(campos, int(campos.size())), int(campos.size()), caminho.constData(),
                          chaves > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB)
               < 0)
        return QStringLiteral("Não foi possível criar %1").arg(nome);
    if (chaves > 0)
        PX_set_value(d_->doc, "numprimkeys", float(chaves));
    PX_set_value(d_->doc, "codepage", 1252);
    bool temMemo = false;
    for (const CampoParadox& c : campos)
        temMemo = temMemo || c.tipo == pxfMemoBLOb || c.tipo == pxfBLOb;
    if (temMemo) {
        if (arquivoMemo.isEmpty() || PX_set_blob_file(d_->doc, QFile::encodeName(arquivoMemo).constData()) < 0)
            return QStringLiteral("Não foi possível criar o arquivo de memos de %1").arg(nome);
    }
    return QString();
}

QString TabelaParadox::insere(const QVariantList& linha)
{
    const std::vector<CampoParadox>& campos = d_->campos;
    std::vector<pxval_t> valores(campos.size());
    std::vector<pxval_t*> ponteiros(campos.size());
    std::vector<QByteArray> textos(campos.size());
    for (size_t k = 0; k < campos.size(); ++k) {
        pxval_t& v = valores[k];
        std::memset(&v, 0, sizeof v);
        const CampoParadox& c = campos[k];
        v.type = c.tipo;
        const QVariant x = k < size_t(linha.size()) ? linha[qsizetype(k)] : QVariant();
        v.isnull = x.isNull() || (x.typeId() == QMetaType::QDate && !x.toDate().isValid());
        if (!v.isnull) {
            switch (c.tipo) {
            case pxfAlpha:
            case pxfMemoBLOb:
            case pxfBLOb:
                textos[k] = x.typeId() == QMetaType::QByteArray ? x.toByteArray() : windows1252(x.toString());
                if (c.tipo == pxfAlpha)
                    textos[k] = textos[k].left(c.tamanho);
                v.value.str.val = textos[k].data();
                v.value.str.len = int(textos[k].size());
                v.isnull = textos[k].isEmpty();
                break;
            case pxfDate: v.value.lval = diasParadox(x.toDate()); break;
            case pxfTime: v.value.lval = x.toTime().msecsSinceStartOfDay(); break;
            case pxfTimestamp: {
                const QDateTime t = x.toDateTime();
                v.value.dval = double(diasParadox(t.date())) * 86400000.0 + t.time().msecsSinceStartOfDay();
                break;
            }
            case pxfLogical: v.value.lval = x.toBool() ? 1 : 0; break;
            case pxfShort:
            case pxfLong: v.value.lval = long(x.toLongLong()); break;
            default: v.value.dval = x.toDouble(); break;
            }
        }
        ponteiros[k] = &v;
    }
    if (PX_insert_record(d_->doc, ponteiros.data()) < 0)
        return QStringLiteral("Não foi possível gravar um registro");
    return QString();
}

QString TabelaParadox::fecha(const QString& arquivoIndice)
{
    QString erro;
    if (d_->doc && d_->chaves > 0 && !arquivoIndice.isEmpty()) {
        pxdoc_t* px = PX_new();
        QFile::remove(arquivoIndice);
        if (!px || PX_create_file(px, definicao(d_->campos, d_->chaves), d_->chaves, QFile::encodeName(arquivoIndice).constData(),
                                  pxfFileTypPrimIndex)
                       < 0
            || PX_write_primary_index(d_->doc, px) < 0)
            erro = QStringLiteral("Não foi possível criar %1").arg(QFileInfo(arquivoIndice).fileName());
        if (px) {
            PX_close(px);
            PX_delete(px);
        }
    }
    d_ = std::make_unique<Dados>();
    return erro;
}

} // namespace krav
