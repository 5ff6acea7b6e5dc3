/*
 * Builds a Paradox table in memory and puts it on disk in one write at the end. cria works out the
 * record layout and opens the library's document over a memory stream, insere encodes each row
 * into one reused record buffer and puts it at the next position, and fecha writes the key index,
 * closes the document and saves the bytes. The calls must come in that order, since all three
 * share the state held in Dados. Each gives back an error text, empty on success.
 */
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace krav {

namespace {

/// Days as the tables count them (day 1 is 1 January of year 1).
long diasParadox(const QDate& d) { return PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425; }

// Falls back to Latin-1 when the Qt build knows no "windows-1252" encoder. Accented Portuguese
// letters have the same bytes in both; characters such as the euro sign exist only in the Windows
// page.
QByteArray windows1252(const QString& s)
{
    QStringEncoder cp(QStringEncoder::Latin1);
    if (auto e = QStringConverter::encodingForName("windows-1252"))
        cp = QStringEncoder(*e);
    return cp.encode(s);
}

// The library must be started before its other functions are used. The static's initialiser runs
// PX_boot on the first call alone, and the comma expression supplies the value to store.
void inicia()
{
    static const bool iniciada = (PX_boot(), true);
    (void)iniciada;
}

/// Bytes a field takes in the record.
int bytes(const CampoParadox& c)
{
    // These widths fix both the field list given to the library and the offsets insere writes at,
    // so the two cannot disagree. Memo and binary fields take their size plus 10 bytes in the
    // record: a memo of size 30 takes 40. The default covers numbers, money and timestamps, all
    // stored as 8-byte doubles.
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

/// The table as it is written, in memory: the library reads back and
/// rewrites its blocks in small pieces, each a seek and a read, far too slow
/// on the file itself. The file is written whole when the table is closed.
struct Memoria {
    QByteArray dados;
    qint64 pos = 0;
    static ssize_t le(void* c, char* buf, size_t n)
    {
        auto* m = static_cast<Memoria*>(c);
        // The position may lie beyond the end after a seek, which makes k negative; that reads as
        // end of file. With 100 bytes held and the position at 90, a request for 20 gives 10.
        const qint64 k = std::min<qint64>(qint64(n), m->dados.size() - m->pos);
        if (k <= 0)
            return 0;
        std::memcpy(buf, m->dados.constData() + m->pos, size_t(k));
        m->pos += k;
        return ssize_t(k);
    }
    static ssize_t grava(void* c, const char* buf, size_t n)
    {
        auto* m = static_cast<Memoria*>(c);
        // A write past the end grows the buffer and fills any gap with zeros, as a real file
        // would. With 2048 bytes held, 10 bytes written at 4096 make it 4106 long.
        if (m->pos + qint64(n) > m->dados.size())
            m->dados.resize(m->pos + qint64(n), '\0');
        std::memcpy(m->dados.data() + m->pos, buf, n);
        m->pos += qint64(n);
        return ssize_t(n);
    }
    // Only a position before the start is refused. The stream expects the resulting absolute
    // position back in `o`, whatever the origin was.
    static int posiciona(void* c, off64_t* o, int origem)
    {
        auto* m = static_cast<Memoria*>(c);
        const qint64 base = origem == SEEK_SET ? 0 : origem == SEEK_CUR ? m->pos : m->dados.size();
        if (base + *o < 0)
            return -1;
        m->pos = base + *o;
        *o = m->pos;
        return 0;
    }
    // Nothing is released here: the bytes belong to Dados and are still needed after the stream is
    // closed.
    static int fim(void*) { return 0; }
};

/// The field list the library takes over (and frees with its document).
pxfield_t* definicao(const std::vector<CampoParadox>& campos, int n)
{
    // The memory comes from calloc and strdup because a C library takes it over. Only the first n
    // fields are listed, which lets fecha describe the key fields alone; `campos` must hold at
    // least n.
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
        // Paradox field names hold at most 25 characters.
        p.nome = c.nome.left(25).toLatin1();
        switch (c.tipo) {
        case TipoCampo::String: p.tipo = pxfAlpha; p.tamanho = qBound(1, c.tamanho, 255); break;
        case TipoCampo::Smallint: p.tipo = pxfShort; break;
        case TipoCampo::Integer: p.tipo = pxfLong; break;
        // Written as a plain long, so the number each row already has is stored as ordinary data.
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

// State of one table from cria to fecha. The stream keeps a pointer to `memoria`, so the object
// lives on the heap and must not be copied or moved while open. The destructor's body closes the
// stream before `memoria` is destroyed.
struct TabelaParadox::Dados {
    pxdoc_t* doc = nullptr;
    std::vector<CampoParadox> campos;
    std::vector<int> posicoes; // where each field starts in the record
    std::vector<char> registro;
    int registros = 0; // rows put so far: the next row's position
    int chaves = 0;
    Memoria memoria;
    FILE* fp = nullptr;
    QString arquivo;
    ~Dados() { fecha(); }
    /// Closes the document and its stream; the table's bytes stay in memoria.
    void fecha()
    {
        // The document goes first, since closing it may still use the stream. The fclose then
        // pushes the last buffered bytes into `memoria`, so the bytes are complete only after
        // this.
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
            doc = nullptr;
        }
        if (fp) {
            std::fclose(fp);
            fp = nullptr;
        }
    }
};

TabelaParadox::TabelaParadox() : d_(std::make_unique<Dados>()) { inicia(); }

TabelaParadox::~TabelaParadox() = default;

QString TabelaParadox::cria(const QString& arquivo, const std::vector<CampoParadox>& campos, int chaves,
                            const QString& arquivoMemo)
{
    const QString nome = QFileInfo(arquivo).fileName();
    // Replacing the state drops a table left open by an earlier cria; its rows are never written
    // to disk.
    d_ = std::make_unique<Dados>();
    d_->campos = campos;
    d_->chaves = chaves;
    // Each field starts where the previous one ends. An alpha of 10, a long and a date start at 0,
    // 10 and 14, in a record of 18 bytes.
    int tamanho = 0;
    for (const CampoParadox& c : campos) {
        d_->posicoes.push_back(tamanho);
        tamanho += bytes(c);
    }
    d_->registro.assign(size_t(tamanho), 0);
    d_->doc = PX_new();
    QFile::remove(arquivo);
    if (!arquivoMemo.isEmpty())
        QFile::remove(arquivoMemo);
    const QByteArray caminho = QFile::encodeName(arquivo);
    d_->arquivo = arquivo;
    // Opened for reading as well as writing, because the library reads back blocks it has written.
    d_->fp = fopencookie(&d_->memoria, "w+", cookie_io_functions_t{Memoria::le, Memoria::grava, Memoria::posiciona, Memoria::fim});
    if (!d_->doc || !d_->fp
        || PX_create_fp(d_->doc, definicao(campos, int(campos.size())), int(campos.size()), d_->fp,
                        chaves > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB)
               < 0) {
        // With the name cleared, a later fecha writes no table file.
        d_->arquivo.clear();
        return QStringLiteral("Não foi possível criar %1").arg(nome);
    }
    // The document was created from a stream, so the library has no file name to take the table's
    // name from.
    PX_set_tablename(d_->doc, caminho.constData());
    if (chaves > 0)
        PX_set_value(d_->doc, "numprimkeys", float(chaves));
    PX_set_value(d_->doc, "codepage", 1252);
    bool temMemo = false;
    for (const CampoParadox& c : campos)
        temMemo = temMemo || c.tipo == pxfMemoBLOb || c.tipo == pxfBLOb;
    // Binary fields need the memo file too, although insere leaves them empty.
    if (temMemo) {
        if (arquivoMemo.isEmpty() || PX_set_blob_file(d_->doc, QFile::encodeName(arquivoMemo).constData()) < 0)
            return QStringLiteral("Não foi possível criar o arquivo de memos de %1").arg(nome);
    }
    return QString();
}

QString TabelaParadox::insere(const QVariantList& linha)
{
    // The row is built in the record's own layout and put at the next
    // position: asking the library to find a free slot reads the file from
    // its start on every row.
    const std::vector<CampoParadox>& campos = d_->campos;
    std::vector<char>& registro = d_->registro;
    std::fill(registro.begin(), registro.end(), 0); // all zero: every field empty
    pxdoc_t* doc = d_->doc;
    for (size_t k = 0; k < campos.size(); ++k) {
        const CampoParadox& c = campos[k];
        // A row shorter than the field list counts as null for the rest; extra values are ignored.
        const QVariant x = k < size_t(linha.size()) ? linha[qsizetype(k)] : QVariant();
        if (x.isNull() || (x.typeId() == QMetaType::QDate && !x.toDate().isValid()))
            continue;
        char* p = registro.data() + d_->posicoes[k];
        const int n = bytes(c);
        switch (c.tipo) {
        case pxfBLOb: break; // binary fields stay empty, as this writer has always left them
        case pxfAlpha:
        case pxfMemoBLOb: {
            // A byte array is stored as it is, taken as already encoded; other values are turned
            // into text and converted.
            QByteArray texto = x.typeId() == QMetaType::QByteArray ? x.toByteArray() : windows1252(x.toString());
            if (texto.isEmpty())
                break;
            // One character is one byte in this encoding, so the cut to the field's size never
            // splits a character. A memo's text goes to the library whole.
            if (c.tipo == pxfAlpha)
                PX_put_data_alpha(doc, p, n, texto.left(c.tamanho).data());
            else if (PX_put_data_blob(doc, p, n, texto.data(), int(texto.size())) < 0)
                return QStringLiteral("Não foi possível gravar um memo");
            break;
        }
        case pxfDate: PX_put_data_long(doc, p, n, int(diasParadox(x.toDate()))); break;
        case pxfTime: PX_put_data_long(doc, p, n, x.toTime().msecsSinceStartOfDay()); break;
        case pxfTimestamp: {
            const QDateTime t = x.toDateTime();
            // Milliseconds counted from the table's day numbering: noon of day 1 is 86400000 +
            // 43200000 = 129600000.
            PX_put_data_double(doc, p, n, double(diasParadox(t.date())) * 86400000.0 + t.time().msecsSinceStartOfDay());
            break;
        }
        case pxfLogical: PX_put_data_byte(doc, p, n, x.toBool() ? 1 : 0); break;
        case pxfShort: PX_put_data_short(doc, p, n, short(x.toLongLong())); break;
        case pxfLong:
        case pxfAutoInc: PX_put_data_long(doc, p, n, int(x.toLongLong())); break;
        default: PX_put_data_double(doc, p, n, x.toDouble()); break;
        }
    }
    // Positions count from 0. The counter moves only after a successful put, so a refused row
    // leaves no gap before the next.
    if (PX_put_recordn(doc, registro.data(), d_->registros) < 0)
        return QStringLiteral("Não foi possível gravar um registro");
    ++d_->registros;
    return QString();
}

QString TabelaParadox::fecha(const QString& arquivoIndice)
{
    QString erro;
    // The index is built from the open document, so this must come before d_->fecha(). An index
    // error does not stop the table from being saved; if saving fails too, that later error is the
    // one returned.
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
    d_->fecha();
    if (!d_->arquivo.isEmpty()) {
        QFile f(d_->arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(d_->memoria.dados) != d_->memoria.dados.size()
            || !f.flush())
            erro = QStringLiteral("Não foi possível gravar %1").arg(QFileInfo(d_->arquivo).fileName());
    }
    // Leaves the object ready for another cria. A second fecha in a row finds no document and no
    // file name, and does nothing.
    d_ = std::make_unique<Dados>();
    return erro;
}

} // namespace krav
