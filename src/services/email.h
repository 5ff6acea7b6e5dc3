#pragma once
// Mail requests. The program does not send mail itself: a screen writes a
// request file of tagged lines (addresses, subject, sender, attachments,
// body) and starts the outside mailer with that file's name; the mailer
// does the rest. The recipients may first be picked from the client's
// e-mail list (`EscolheEmailsClifor`).
//
// Request file: lines ended by CR LF in the station's code page, each a
// 15-character tag and its value: "@TirvelMail?00?" to "...?06?" always, in
// order (data directory, recipients, a second list, subject, sender, two
// values only some mailers read); one "...?10?" line per attachment; one
// "...?99?" line per body line, the body wrapped as a 600-pixel text box in
// the owner window's font shows it.

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QDialog;
class QWidget;

namespace krav {

/// Values of tags 00 to 06, in order.
using TagsEmail = std::array<QString, 7>;

/// What the request file needs from the platform, filled at start-up;
/// tests set their own.
struct GanchosEmail {
    /// Width in pixels of a text in a font (default: the font's metrics).
    std::function<int(const QFont&, const QString&)> largura;
    /// The text as the station's code page writes it (default Windows-1252;
    /// a character the page lacks becomes '?').
    std::function<QByteArray(const QString&)> codifica;
};
GanchosEmail& ganchosEmail();

/// Width of the text box the body is wrapped to.
inline constexpr int LarguraCorpoEmail = 600;

/// The mailer program: KRAV_EMAIL, or the stand-in built with the program.
QString ProgramaEmail();

/// The body's lines as a text box `limite` pixels wide shows them: each
/// line of the text broken at blanks (the blank at a break goes), a word
/// wider than the box broken where it no longer fits.
QStringList QuebraCorpoEmail(const QString& corpo, const std::function<int(const QString&)>& largura,
                             int limite = LarguraCorpoEmail);

/// The request file's lines. `anexos` holds paths separated by ";": each
/// piece is one attachment, an empty piece between two separators too,
/// an empty last piece not.
QStringList LinhasPedidoEmail(const TagsEmail& tags, const QStringList& corpo, const QString& anexos);

/// Writes the request file (empty `arquivo`: "Email_Comp.txt" in the station
/// folder), replacing an existing one whole, and starts the mailer with
/// "Env_Arq" and the file's path, without waiting. A file that cannot be
/// written or a mailer that does not start is reported; false then.
bool EnviaEmail(QWidget* dono, const QString& arquivo, const TagsEmail& tags, const QString& corpo,
                const QString& anexos);

/// Class name under which the client e-mail registry is registered.
inline const QString ClasseEmailsClifor = QStringLiteral("TFoCadEmailsClifor");

/// The client e-mail registry as the recipient choice drives it. Its
/// selection button leaves the ticked addresses, joined by ";", in the
/// context's `EmailsSelecionados`.
class JanelaEmailsClifor {
public:
    virtual ~JanelaEmailsClifor() = default;
    virtual QDialog& dialogo() = 0;
    /// Shows "Retornar para seleção de emails".
    virtual void MostraRetornoSelecao() = 0;
    /// Selection mode on the client's addresses, the list read again.
    virtual void SetListaEmails(int filial, int cliente) = 0;
};

/// Lets the user pick recipients among the client's addresses; the result
/// is in `EmailsSelecionados` (emptied first). The address of the client's
/// own row is added to the list when the list lacks it.
void EscolheEmailsClifor(int filial, int cliente);

} // namespace krav
