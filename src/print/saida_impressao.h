#pragma once
// Where the bytes of a text print go: a printer device, a plain file (spool
// files, or a path the station names as its printer) or a CUPS queue taking
// the stream raw. Text is UTF-16 inside the program and leaves it in the
// station's single-byte code page.

#include "print/ambiente_impressao.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>

namespace krav {

/// Encodes printer text. Windows-1252 by default; any other single-byte code
/// page known to the platform may be named. Characters the code page lacks
/// become '?'. In Windows-1252, U+0080..U+009F go out as the bytes of the same
/// value, so control sequences written with those code points reach the
/// printer unchanged.
class CodificadorImpressao {
public:
    explicit CodificadorImpressao(const QString& paginaCodigo = QStringLiteral("windows-1252"));
    bool valido() const { return valido_; }
    QString paginaCodigo() const { return pagina_; }
    QByteArray codifica(QStringView texto) const;
    /// Appends the encoded text to `destino`.
    void codificaEm(QByteArray& destino, QStringView texto) const;
    /// The text of bytes written in this code page, as a reader sees it:
    /// row ends as line feeds, the printer's control bytes and escape
    /// sequences left out (a spool file shown on the screen).
    QString textoLegivel(const QByteArray& bytes) const;
    /// Characters below this one are their own byte in the code page.
    char16_t limiteDireto() const { return cp1252_ || !valido_ ? 0x100 : 0x80; }

private:
    QString pagina_;
    bool cp1252_ = true;
    bool valido_ = true;
};

/// A printer port, device, file or queue as the engine will open it.
struct DestinoSaida {
    /// Arquivo: a spool file, written buffered. Dispositivo: a device or a
    /// path named as the printer, every write flushed. Fila: a CUPS queue.
    enum class Tipo { Arquivo, Dispositivo, Fila, Invalido };
    Tipo tipo = Tipo::Invalido;
    QString caminho;  ///< file or device path, or the queue name
    QString erro;     ///< why it is Invalido
};

/// Resolves a `PortaImpressora` text:
///  - empty: "LPT1";
///  - a port name ("LPT1", "COM2:", "PRN"): the device the station lists for
///    it; "LPT1" and "PRN" without an entry of their own take the first one;
///  - "cups:<queue>": that CUPS queue, raw;
///  - "\\host\printer" (a shared printer): the CUPS queue named "printer";
///  - anything else: a device or file path, as given.
DestinoSaida resolvePorta(const QString& porta, const AmbienteImpressao& ambiente);

/// An open output. Every write is checked; after the first failure the
/// output stays failed and erro() tells why.
class SaidaImpressao {
public:
    virtual ~SaidaImpressao() = default;
    virtual bool escreve(const QByteArray& bytes) = 0;
    /// Finishes the output (a queue sends its job here).
    virtual bool fecha() = 0;
    /// Abandons the output: a queue sends nothing and a spool file is
    /// deleted; what a device already took stays taken.
    virtual void descarta() = 0;
    virtual QString erro() const = 0;
    /// Bytes accepted so far.
    virtual qint64 escritos() const = 0;
};

/// Opens the output for `destino`. Returns null with `erro` set when it
/// cannot be opened. `programaLp` is the CUPS client used for queues.
std::unique_ptr<SaidaImpressao> abreSaida(const DestinoSaida& destino, const QString& programaLp,
                                          QString* erro);

} // namespace krav
