#pragma once
// The exchange files of the card-payment manager: text, one field a line,
// "NNN-NNN = value" with the value from the eleventh character, in the
// stations' single-byte code page. Files are written with CR LF; they are
// read as the managers write them: LF or CR LF, a last line without its
// ending, a field present only when its line has a value at the eleventh
// character, the first of a field given twice. Requests and responses end
// with "999-999 = 0": a file without that last line is not whole yet (a
// manager caught writing it) and must not be acted on.
//
// Only Qt Core is used, so the stand-in manager of tools/ speaks the format
// through this same code.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace krav::tef {

struct CampoTef {
    QString codigo;  ///< "000-000"
    QString valor;
};

class ArquivoTef {
public:
    /// Appends a field (replaces it when already present).
    ArquivoTef& poe(const QString& codigo, const QString& valor);
    /// The value of a field; empty when absent.
    QString valor(const QString& codigo) const;
    bool tem(const QString& codigo) const;
    const QList<CampoTef>& campos() const { return campos_; }
    bool vazio() const { return campos_.isEmpty(); }
    /// The last field is "999-999 = 0".
    bool inteiro() const;

    QByteArray codifica() const;
    /// Nothing only for an empty file (`erro` names `nome`); whether the
    /// file is whole is the caller's question (inteiro()).
    static std::optional<ArquivoTef> decodifica(const QByteArray& dados, const QString& nome, QString* erro);

    /// Writes the file whole or not at all (a temporary file renamed into
    /// place, synced to disk), so a reader never sees half of it.
    bool grava(const QString& caminho, QString* erro = nullptr) const;
    /// Reads and decodes; nothing when missing or unreadable (`erro` says why).
    static std::optional<ArquivoTef> le(const QString& caminho, QString* erro = nullptr);

private:
    QList<CampoTef> campos_;
    QHash<QString, qsizetype> indice_; ///< code -> position; responses run to thousands of lines
};

/// True when `codigo` has the shape "NNN-NNN".
bool codigoValido(const QString& codigo);

/// A request must name its kind (000-000), carry an identifier (001-000)
/// and end with "999-999 = 0"; empty when it does, else the reason.
QString confereRequisicao(const ArquivoTef& a, const QString& nome);

/// The fields of a manager's response, cut as the point of sale takes them.
struct RespostaTef {
    QString tipo;            ///< 000-000, three characters
    QString identificacao;   ///< 001-000, ten characters trimmed
    QString valor;           ///< 003-000, up to 40 characters trimmed
    QString status;          ///< 009-000
    QString rede;            ///< 010-000, up to 40 characters
    QString tipoTransacao;   ///< 011-000, two characters trimmed
    QString nsu;             ///< 012-000, up to 40 characters
    QString finalizacao;     ///< 027-000, thirty characters trimmed
    int quantidadeLinhas = 0;  ///< 028-000; unreadable counts as 0
    QStringList linhas;      ///< 029-001 ..., quotes removed
    QString mensagemOperador;  ///< 030-000, 40 characters
    QString mensagemCliente;   ///< 031-000, 40 characters
    bool aprovada() const { return status.startsWith(QLatin1Char('0')); }
};
/// An approved amount in cents: digits only, at most fifteen (so any
/// difference of two amounts stays in range). Nothing otherwise.
std::optional<qint64> centavosTef(const QString& valor);
RespostaTef leResposta(const ArquivoTef& a);

} // namespace krav::tef
