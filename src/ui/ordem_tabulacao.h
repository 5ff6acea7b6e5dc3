#pragma once
// A tab order the user may rearrange: a list of lines "control;label", one
// per entry control, kept in an ini file of the station. The controls named
// before the line "Parar Aqui..." are reached with Tab in the listed order;
// those after it keep their place but Tab passes them by. Each screen that
// offers it is one configuration of this frame: its default lines and the
// name of its file.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace krav {

class OrdemTabulacao {
public:
    /// The line (and control name) that ends the tab stops.
    static const QString PararAqui;

    /// One listed control as it is applied.
    struct Posicao {
        QString controle; ///< text before the first ";"
        int indice = 0;   ///< the line's index, from 0
        bool paraComTab = true;
        bool operator==(const Posicao&) const = default;
    };

    OrdemTabulacao(QString nomeArquivo, QStringList padrao);

    /// The current lines: the defaults, or the file's once it was read.
    QStringList linhas;
    const QString& nomeArquivo() const { return nomeArquivo_; }
    const QStringList& padrao() const { return padrao_; }

    /// Reads the lines of the file in `pasta` (found without regard to
    /// case; UTF-8 or, as the older stations wrote it, Windows-1252).
    /// Without the file, or with one that cannot be read or holds no line,
    /// the lines stay as they are; false then. A file read before is not
    /// searched or read again while neither it nor the folder changed.
    bool carrega(const QString& pasta);

    /// Writes the lines to the file in `pasta` (Windows-1252, each ended by
    /// CR LF, through a temporary file); false when it cannot be written.
    bool grava(const QString& pasta) const;
    /// Removes the station's file, so the defaults apply from the next
    /// opening of the screen.
    bool restaura(const QString& pasta) const;

    /// The label of each line (after the first ";", up to 60 characters),
    /// as the editor lists them.
    QStringList rotulos() const;
    /// Puts the lines in the order of `ordem` (labels as rotulos gives);
    /// a label not found leaves the lines after it as they were.
    void reordena(const QStringList& ordem);

    /// Every line with its index and tab stop, in order.
    QList<Posicao> posicoes() const;

    /// Gives the window's entry controls (edits, buttons, combos, date
    /// edits) named by the lines their place in the tab chain and their
    /// tab stop; a name the window lacks changes nothing. Controls after
    /// the stop line still take the focus with a click.
    void aplica(QWidget& janela) const;

private:
    QString nomeArquivo_;
    QStringList padrao_;
};

} // namespace krav
