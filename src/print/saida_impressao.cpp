/*
 * Turns program text into printer bytes and delivers them to a device, a file or a CUPS queue.
 * resolvePorta turns the station's port text into a destination, abreSaida makes an output from
 * it, and the caller then writes encoded bytes and ends with fecha or descarta. Devices and files
 * take the bytes as they are written, while a queue gathers them and runs the print program in
 * fecha. In both kinds of output a non-empty `erro_` is the failed state, and later writes are
 * refused once it is set.
 */
#include "print/saida_impressao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <csignal>

namespace krav {

// ---- encoding ---------------------------------------------------------------

namespace {

// The 0x80..0x9F row of Windows-1252 (0 where the code page has no character).
constexpr char16_t kLinha80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Values below 0x100 pass unchanged, 0x80..0x9F included. Above that the table is searched and the
// index gives the byte: U+2122 is at index 25, so it becomes 0x99. The table's zero entries cannot
// match here.
char byteCp1252(char16_t c)
{
    if (c < 0x100)
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kLinha80[i] == c)
            return char(0x80 + i);
    return '?';
}

bool ehCp1252(const QString& nome)
{
    const QString n = nome.trimmed().toLower();
    return n.isEmpty() || n == QLatin1String("windows-1252") || n == QLatin1String("cp1252")
        || n == QLatin1String("1252");
}

} // namespace

CodificadorImpressao::CodificadorImpressao(const QString& paginaCodigo)
    : pagina_(paginaCodigo)
    , cp1252_(ehCp1252(paginaCodigo))
{
    // This encoder is built only to test the name. An unknown name clears `valido_`, and the
    // methods then treat the page as Windows-1252.
    if (!cp1252_)
        valido_ = QStringEncoder(paginaCodigo.toLatin1().constData()).isValid();
}

void CodificadorImpressao::codificaEm(QByteArray& destino, QStringView texto) const
{
    if (cp1252_ || !valido_) {
        // Written through one pointer (indexing a QByteArray checks for a
        // shared copy on every byte).
        const qsizetype inicio = destino.size(), n = texto.size();
        // One UTF-16 unit gives one byte, so the final size is known. The pointer is taken after
        // the resize, which may move the buffer.
        destino.resize(inicio + n);
        char* d = destino.data() + inicio;
        const char16_t* o = texto.utf16();
        // Text below U+0100 (nearly every row) is its own bytes: two plain
        // loops the compiler turns into vector code.
        char16_t todos = 0;
        // The OR stays below 0x100 exactly when every unit does: 0x41 and 0xE9 give 0xE9, but
        // 0x20AC added to them gives 0x20ED and sends the text to the table loop.
        for (qsizetype i = 0; i < n; ++i)
            todos |= o[i];
        if (todos < 0x100) {
            for (qsizetype i = 0; i < n; ++i)
                d[i] = char(o[i]);
            return;
        }
        for (qsizetype i = 0; i < n; ++i)
            d[i] = byteCp1252(o[i]);
        return;
    }
    destino += codifica(texto);
}

QString CodificadorImpressao::textoLegivel(const QByteArray& bytes) const
{
    // The printer's own bytes out first: control characters (but the line
    // feed) and ESC with the character it takes. Longer escape sequences
    // leave their arguments, which a layout writes as digits or letters.
    QByteArray limpos;
    limpos.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        // The bytes 1B 45 41 0D 0A come out as "A" and a line feed: ESC takes 45 with it, and the
        // carriage return fails the test below.
        if (b == 0x1B) {
            ++i;
            continue;
        }
        if (b == '\n' || b == '\t' || b >= 0x20)
            limpos.append(char(b));
    }
    if (cp1252_ || !valido_) {
        QString t;
        t.reserve(limpos.size());
        for (const char c : std::as_const(limpos)) {
            const uchar b = uchar(c);
            // Bytes 0x80..0x9F go through the table, so one written from U+0080 reads back as the
            // euro sign. The table's empty places show as '?'.
            const char16_t u = b >= 0x80 && b < 0xA0 ? kLinha80[b - 0x80] : char16_t(b);
            t.append(QChar(u ? u : u'?'));
        }
        return t;
    }
    const QByteArray nome = pagina_.toLatin1();
    QStringDecoder dec(nome.constData());
    return dec.decode(limpos);
}

QByteArray CodificadorImpressao::codifica(QStringView texto) const
{
    if (cp1252_ || !valido_) {
        // With room for the row's end.
        QByteArray r;
        r.reserve(texto.size() + 2);
        codificaEm(r, texto);
        return r;
    }
    // Other code pages: one character at a time, so that a character the
    // page lacks becomes one '?' and the columns stay where they were.
    // The converter substitutes silently, so each character is checked by
    // decoding its byte back.
    const QByteArray nome = pagina_.toLatin1();
    QStringEncoder enc(nome.constData(), QStringConverter::Flag::Stateless);
    QStringDecoder dec(nome.constData(), QStringConverter::Flag::Stateless);
    QByteArray r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.unicode() < 0x80) {
            r.append(char(c.unicode()));
            continue;
        }
        const QByteArray b = enc.encode(texto.mid(i, 1));
        const QString volta = dec.decode(b);
        // Accepts only a single byte that decodes to the same character. The halves of a surrogate
        // pair fail separately and give two '?', so the result has as many bytes as the text has
        // UTF-16 units.
        r.append(b.size() == 1 && volta.size() == 1 && volta.at(0) == c ? b.at(0) : '?');
    }
    return r;
}

// ---- port resolution --------------------------------------------------------

DestinoSaida resolvePorta(const QString& portaInformada, const AmbienteImpressao& ambiente)
{
    DestinoSaida d;
    QString porta = portaInformada.trimmed();
    if (porta.isEmpty())
        porta = QStringLiteral("LPT1");

    // Anchored at both ends, so "LPT1.txt" is taken as a path. The capture leaves out the optional
    // colon.
    static const QRegularExpression nomePorta(QStringLiteral("^(LPT\\d+|COM\\d+|PRN|AUX):?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = nomePorta.match(porta);
    if (m.hasMatch()) {
        const QString nome = m.captured(1).toUpper();
        for (const auto& [chave, dispositivo] : ambiente.portas) {
            if (chave.compare(nome, Qt::CaseInsensitive) == 0) {
                d.tipo = DestinoSaida::Tipo::Dispositivo;
                d.caminho = dispositivo;
                return d;
            }
        }
        // With only LPT2 listed, LPT1 and PRN print on LPT2's device, while COM1 is an error.
        if ((nome == QLatin1String("LPT1") || nome == QLatin1String("PRN")) && !ambiente.portas.isEmpty()) {
            d.tipo = DestinoSaida::Tipo::Dispositivo;
            d.caminho = ambiente.portas.first().second;
            return d;
        }
        // `tipo` is still Invalido from its default, so only the reason has to be filled in.
        d.erro = QStringLiteral("A porta %1 não está configurada nesta estação "
                                "(arquivo Impressao.ini, seção [Portas]).")
                     .arg(nome);
        return d;
    }
    if (porta.startsWith(QLatin1String("cups:"), Qt::CaseInsensitive)) {
        d.tipo = DestinoSaida::Tipo::Fila;
        d.caminho = porta.mid(5).trimmed();
    } else if (porta.startsWith(QLatin1String("\\\\"))) {
        d.tipo = DestinoSaida::Tipo::Fila;
        // Takes the last non-empty part: \\caixa\laser gives "laser", and the host is not used.
        d.caminho = porta.section(QLatin1Char('\\'), -1, -1, QString::SectionSkipEmpty);
    } else {
        // A path named as the printer is written like a device (each write
        // flushed), whether it is a device node or a plain file.
        d.tipo = DestinoSaida::Tipo::Dispositivo;
        d.caminho = porta;
        return d;
    }
    if (d.caminho.isEmpty()) {
        d.tipo = DestinoSaida::Tipo::Invalido;
        d.erro = QStringLiteral("Impressora sem nome de fila: %1").arg(porta);
    }
    return d;
}

// ---- outputs ----------------------------------------------------------------

namespace {

class SaidaArquivo final : public SaidaImpressao {
public:
    SaidaArquivo(const QString& caminho, bool dispositivo)
        : arquivo_(caminho)
        , dispositivo_(dispositivo)
    {
    }

    bool abre()
    {
        // A printer that goes away must fail the write, not end the program.
        if (dispositivo_)
            std::signal(SIGPIPE, SIG_IGN);
        QIODevice::OpenMode modo = QIODevice::WriteOnly | QIODevice::Truncate;
        if (dispositivo_)
            modo |= QIODevice::Unbuffered;
        if (!arquivo_.open(modo)) {
            erro_ = arquivo_.errorString();
            return false;
        }
        return true;
    }

    bool escreve(const QByteArray& bytes) override
    {
        if (!erro_.isEmpty())
            return false;
        const qint64 n = arquivo_.write(bytes);
        if (n != bytes.size() || (dispositivo_ && !arquivo_.flush())) {
            erro_ = arquivo_.errorString();
            // An empty text would read as success in the other methods, so a failure must leave
            // something here.
            if (erro_.isEmpty())
                erro_ = QStringLiteral("gravação incompleta");
            if (n > 0)
                escritos_ += n;
            return false;
        }
        escritos_ += n;
        return true;
    }

    bool fecha() override
    {
        if (arquivo_.isOpen()) {
            // A buffered file may report a full disk only at this flush, so a successful escreve
            // does not prove that the bytes were stored.
            if (erro_.isEmpty() && !arquivo_.flush())
                erro_ = arquivo_.errorString();
            arquivo_.close();
        }
        return erro_.isEmpty();
    }

    void descarta() override
    {
        arquivo_.close();
        // A path named as the printer is kept, even when it is a plain file.
        if (!dispositivo_)
            arquivo_.remove();
    }

    QString erro() const override { return erro_; }
    qint64 escritos() const override { return escritos_; }

private:
    QFile arquivo_;
    bool dispositivo_;
    QString erro_;
    qint64 escritos_ = 0;
};

// A queue receives the whole run as one job when the output is closed.
class SaidaFila final : public SaidaImpressao {
public:
    SaidaFila(const QString& fila, const QString& programa)
        : fila_(fila)
        , programa_(programa)
    {
    }

    bool escreve(const QByteArray& bytes) override
    {
        if (!erro_.isEmpty())
            return false;
        // Nothing is sent yet; a wrong queue name or an absent program shows up only in fecha.
        dados_.append(bytes);
        return true;
    }

    bool fecha() override
    {
        // No bytes means success without a job. A repeated call sends nothing and reports the
        // error already recorded, if there is one.
        if (!erro_.isEmpty() || enviado_ || dados_.isEmpty())
            return erro_.isEmpty();
        // Set before the program starts, so neither a retry after a failure nor a call arriving
        // through processEvents below sends the job twice.
        enviado_ = true;
        QProcess lp;
        // With no file name among the arguments, lp reads the job from standard input, and raw
        // keeps the printer's escape sequences from being filtered. The arguments go as a list, so
        // a queue name with spaces needs no quoting.
        lp.start(programa_, {QStringLiteral("-d"), fila_, QStringLiteral("-o"), QStringLiteral("raw")});
        if (!lp.waitForStarted(10000)) {
            erro_ = QStringLiteral("não foi possível executar %1: %2").arg(programa_, lp.errorString());
            return false;
        }
        lp.write(dados_);
        // lp sees the end of its input only when this channel closes; bytes still waiting are
        // written first.
        lp.closeWriteChannel();
        // Keep the interface painted while the spooler takes the job.
        QDeadlineTimer limite(120000);
        while (!lp.waitForFinished(50)) {
            // waitForFinished also returns false for a process that has already ended; without
            // this check the loop would run on to the limit.
            if (lp.state() == QProcess::NotRunning)
                break;
            if (limite.hasExpired()) {
                lp.kill();
                lp.waitForFinished(1000);
                erro_ = QStringLiteral("%1 não terminou").arg(programa_);
                return false;
            }
            // Clicks and keys stay queued, so the user cannot start another action from inside
            // this loop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
            const QString saida = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
            erro_ = saida.isEmpty() ? QStringLiteral("%1 terminou com o código %2").arg(programa_).arg(lp.exitCode())
                                    : saida;
            return false;
        }
        return true;
    }

    void descarta() override
    {
        // Marking the job as sent as well makes a later fecha send nothing.
        dados_.clear();
        enviado_ = true;
    }

    QString erro() const override { return erro_; }
    qint64 escritos() const override { return dados_.size(); }

private:
    QString fila_;
    QString programa_;
    QByteArray dados_;
    QString erro_;
    bool enviado_ = false;
};

} // namespace

// The caller owns the result. Files and devices are opened here and their errors come back through
// `erro`, which may be null; a queue is returned without being contacted.
std::unique_ptr<SaidaImpressao> abreSaida(const DestinoSaida& destino, const QString& programaLp,
                                          QString* erro)
{
    switch (destino.tipo) {
    case DestinoSaida::Tipo::Invalido:
        if (erro)
            *erro = destino.erro;
        return nullptr;
    case DestinoSaida::Tipo::Fila:
        return std::make_unique<SaidaFila>(destino.caminho, programaLp);
    case DestinoSaida::Tipo::Arquivo:
    case DestinoSaida::Tipo::Dispositivo: {
        auto s = std::make_unique<SaidaArquivo>(destino.caminho,
                                                destino.tipo == DestinoSaida::Tipo::Dispositivo);
        if (!s->abre()) {
            if (erro)
                *erro = s->erro();
            return nullptr;
        }
        return s;
    }
    }
    return nullptr;
}

} // namespace krav
