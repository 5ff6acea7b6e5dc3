#pragma once
// The frame every exchange file is written through, and the frame of the
// screens that write them.
//
// A file: asked over ("Regravar") when it exists, created empty, each line
// encoded to the file's single-byte code page, ended with CR LF, written
// and handed to the system at once (no buffer of ours holds a line), and
// the three I/O messages of the program. A failure stops that file only:
// the lines already written stay, the caller goes on with its next file.
//
// Code pages: Windows-1252 (the text files) or ISO-8859-1. A character the
// code page cannot hold is written as "?" (one byte per character, so
// fixed-width fields keep their width).

#include "print/saida_impressao.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace krav {

class ArquivoExportacao {
public:
    explicit ArquivoExportacao(QString caminho, const QString& paginaCodigo = QStringLiteral("windows-1252"));
    ~ArquivoExportacao();
    ArquivoExportacao(const ArquivoExportacao&) = delete;
    ArquivoExportacao& operator=(const ArquivoExportacao&) = delete;

    /// Asks "Regravar" when the file exists (Cancel: false, the file left
    /// as it was), then creates it empty. A failure to create shows "Erro
    /// na abertura do Arquivo " + the system's error code and answers false.
    bool abre();
    /// Writes one line and its CR LF. After a failure ("Erro na gravacao: "
    /// + code) every further line is refused (false), so a caller's loop
    /// stops at its next check.
    bool linha(QStringView texto);
    /// Writes bytes already in the file's form (a document made elsewhere),
    /// with the same failure rule as a line.
    bool bytes(const QByteArray& dados);
    /// Closes the file; "Erro no fechamento: " + code on failure. Called by
    /// the destructor when the caller did not.
    bool fecha();

    /// A whole file of lines: opened (overwrite asked), written and closed;
    /// false at the first failure (its message shown).
    static bool gravaTudo(const QString& caminho, const QStringList& linhas);

    bool aberto() const { return fd_ >= 0; }
    bool falhou() const { return falhou_; }
    const QString& caminho() const { return caminho_; }
    /// Bytes as they would be written (tests, the XML writer's check).
    QByteArray codifica(QStringView texto) const { return cod_.codifica(texto); }

private:
    bool escreve(const char* p, qsizetype falta);

    QString caminho_;
    CodificadorImpressao cod_;
    int fd_ = -1;
    bool falhou_ = false;
    QByteArray buffer_;
};

/// A record line of the pipe-separated files: the tag, then every field
/// followed by "|". A "|", CR or LF inside a value is written as a blank,
/// so a value can never split its field or its line.
QString registroTxt(QStringView tag, std::initializer_list<QString> campos);
/// The blanking of registroTxt for text written outside a field.
QString semSeparadores(QString texto);

// ---- the export screens' frame ------------------------------------------

/// A whole number typed into a range field; an error text naming the field
/// when the text is not one (nothing is run then).
struct Faixa {
    std::optional<int> valor;
    QString erro;
};
Faixa leInteiroDigitado(const QString& rotulo, const QString& texto);
/// A date typed as dd/MM/yyyy (a mask's blanks allowed around it).
struct DataDigitada {
    QDate valor;
    QString erro;
};
DataDigitada leDataDigitada(const QString& rotulo, const QString& texto);

/// The folder a screen's save dialog starts in: the station setting
/// `chave` of section "Exportacao" of the station's "ConfigTirvel.ini",
/// else the user's home folder.
QString pastaExportacao(const QString& chave);

/// The save dialog through the dialogs service: starting in `pasta` with
/// `nomePadrao`, filtered by `extensao` when given. Nothing when cancelled.
std::optional<QString> escolheArquivoSalvar(const QString& titulo, const QString& pasta, const QString& nomePadrao,
                                            const QString& extensao = QString());

/// Progress and Cancel of a run: the screen shows each step's text and lets
/// pending window events through; `cancelado` turns true when the user
/// pressed Cancel. Writers ask between documents, never inside one.
struct AndamentoExportacao {
    std::function<void(const QString&)> mostra;
    std::function<bool()> cancelado;
    /// Shows the text; false when the run must stop.
    bool passo(const QString& texto) const
    {
        if (mostra)
            mostra(texto);
        return !(cancelado && cancelado());
    }
};

} // namespace krav
