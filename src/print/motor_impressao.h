#pragma once
// The text page engine. Every text document and listing is composed on one
// page of 5000 rows by 300 columns of cells and written out page by page:
// raw printer bytes to a device, a CUPS queue or a spool file, or drawn on a
// system printer in a fixed-pitch font. The program has one engine
// (motorImpressao()); a print routine owns it from AbreSaidaImpressao to
// FechaSaidaImpressao. Layouts use it like this:
//
//   auto& imp = motorImpressao();
//   imp.ModoImpressao = 'T';
//   imp.CodigoCompactacao = MotorImpressao::Compactada;
//   imp.SelecionaTipoImpressao();
//   imp.QtdLinhasPagina = imp.LinhasPorPagina;
//   imp.QtdColunasPagina = 136;
//   imp.NumeroPagina = 0;
//   imp.LinhaAtual = 99;
//   imp.AbreSaidaImpressao();
//   imp.LimpaPagina();
//   for (...) {
//       if (imp.LinhaAtual > imp.QtdLinhasPagina - 3)
//           imp.NovaPaginaRelatorio("TITULO", "");
//       imp.ImprimeTextoPosicao(++imp.LinhaAtual, 1, texto);
//   }
//   imp.ImprimePagina();
//   imp.FechaSaidaImpressao();
//
// Output errors are told to the user through the dialogs service once per
// run; the run is then failed (falhou()), later writes are dropped and the
// routines that write return false, so a caller may stop early.

#include "print/ambiente_impressao.h"
#include "print/saida_impressao.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;
class QPaintDevice;
class QPainter;
class QWidget;

namespace krav {

class TfoNFGobezPreview;
class TfoQtdCopias;
class TfoTipoImpr;
class TipoImprLogica;

class MotorImpressao {
public:
    static constexpr int MaximoLinhas = 5000;
    static constexpr int MaximoColunas = 300;
    /// Pitch codes sent at the start of every text page.
    static inline const QString Compactada = QStringLiteral("\x0F");
    /// The system's name on row 2 of the report headers.
    static inline const QString NomeSistema = QStringLiteral("TIRVEL INFORMATICA LTDA");
    static inline const QString Normal = QStringLiteral("\x12");

    MotorImpressao();
    ~MotorImpressao();
    MotorImpressao(const MotorImpressao&) = delete;
    MotorImpressao& operator=(const MotorImpressao&) = delete;

    // ---- settings and state ---------------------------------------------
    int QtdLinhasPagina = 0;    ///< rows output per page, 1..5000
    int QtdColunasPagina = 0;   ///< columns output per row, 1..300
    int LinhaAtual = 0;
    int NumeroPagina = 0;       ///< a page is output only while above 0
    QChar ModoImpressao;        ///< 'T' text, 'G' graphic
    QChar DestinoImpressao;     ///< 'I' port/device, 'V' spool then viewer, 'T' spool for the remote client
    QChar OrientacaoImpressao;  ///< 'R' portrait, 'P' landscape
    QString CodigoCompactacao;  ///< Compactada, Normal or empty
    int LinhasPorPagina = 0;
    QString NomeImpressora;
    QString PortaImpressora;
    int QuantidadeCopias = 1;
    QString PastaImpressaoTs;  ///< folder on the client's share ("C", "D\\Spool")
    QString PastaClienteTs;
    QString DirImpressaoLocal;
    QString DirImpressaoTsIni;

    /// Remote-desktop printing: the branch's setting unless the print dialog
    /// turned it off for the rest of the run.
    bool ImpressaoViaTs() const;
    void DesligaImpressaoViaTs();

    // ---- hooks (the program wires them at start-up; tests replace them) --
    std::function<AmbienteImpressao()> fonteAmbiente;  ///< default: ambienteImpressaoDaEstacao()
    std::function<void()> aoDesligarImpressaoViaTs;    ///< tell the working context
    std::function<QDateTime()> relogio;                ///< default: now
    std::function<void(const QString&)> abreVisualizador;  ///< 'V': default shows the file in the preview
    /// Graphic mode: when set, takes each page in place of the printer.
    std::function<void(const MotorImpressao&)> recebePaginaGrafica;
    QString programaLp = QStringLiteral("lp");         ///< CUPS client for raw queues

    AmbienteImpressao ambiente() const;

    /// For the length of one print: the station's settings read once (its
    /// `Impressao.ini` included) and served to every step of the print, the
    /// set-up, the output, the preview. A guard inside another one changes
    /// nothing; the settings are read afresh by the next print.
    class AmbienteDaImpressao {
    public:
        explicit AmbienteDaImpressao(MotorImpressao& m);
        ~AmbienteDaImpressao();
        AmbienteDaImpressao(const AmbienteDaImpressao&) = delete;
        AmbienteDaImpressao& operator=(const AmbienteDaImpressao&) = delete;

    private:
        MotorImpressao& motor_;
        bool dono_;
    };

    // ---- the page ----------------------------------------------------------
    /// Writes `texto` from (linha, coluna) rightwards, one character per cell.
    /// A text starting below a blank (ESC, SI, DC2 ...) is a control string and
    /// takes the one cell whole. Positions outside the page are dropped.
    void ImprimeTextoPosicao(int linha, int coluna, const QString& texto);
    void ImprimeTextoPosicao(int linha, int coluna, QStringView texto);
    void LimpaPagina();
    QString celula(int linha, int coluna) const;
    /// Cells 1..QtdColunasPagina of a row joined in full (as the preview shows it).
    QString textoLinha(int linha) const;
    /// The line the text stream carries for a row (cut at the 0x1A mark,
    /// one blank for an empty row), without CR LF.
    QString linhaSaida(int linha) const;
    /// The bytes of the current page in text mode: pitch prefix and rows.
    QByteArray bytesPagina() const;

    // ---- output ------------------------------------------------------------
    /// Outputs the page when NumeroPagina > 0, then adds 1 to NumeroPagina.
    bool ImprimePagina();
    /// Outputs the pending page, clears the page and writes the listing header;
    /// LinhaAtual is left on the header's dash line.
    bool NovaPaginaRelatorio(const QString& titulo, const QString& subtitulo);
    /// Text mode: opens the device or the spool file. False (already told
    /// to the user) when it cannot be opened.
    bool AbreSaidaImpressao();
    /// Text mode: closes the output and finishes the destination.
    void FechaSaidaImpressao();
    /// Text mode: abandons the open run (a preview closed without printing):
    /// a queue gets no job, the spool file is deleted and no viewer or
    /// remote-client message follows. A device keeps what it already took.
    void CancelaSaidaImpressao();
    /// Writes to the open output between pages (streamed layouts). The text
    /// is kept and goes out with the next page or the close (or once 64 KiB
    /// are waiting), so a write error may be told only then: check falhou()
    /// after FechaSaidaImpressao. A run that failed is never handed on.
    bool Escreve(const QString& texto);
    /// Escreve(texto + CR LF).
    bool EscreveLinha(const QString& texto);

    bool saidaAberta() const { return saida_ != nullptr; }
    bool falhou() const { return falhou_; }
    QString erroSaida() const { return erro_; }

    // ---- dialogs -----------------------------------------------------------
    /// The print set-up dialog; true when closed with OK.
    bool SelecionaTipoImpressao();
    /// The copies dialog preset to `padrao`; QuantidadeCopias changes only on OK.
    bool PerguntaQtdCopias(int padrao);
    void LeDiretoriosImpressao();
    /// The set-up dialog's state, kept between prints.
    TipoImprLogica& tipoImpr();
    int copiasDialogo = 1;  ///< the copies dialog's spin value, kept between prints
    /// The preview window loaded with the current page: built on first use
    /// and kept for the next prints, each starting from its first control.
    TfoNFGobezPreview& dialogoPreview();

    // ---- graphic mode ------------------------------------------------------
    /// The system printer graphic pages go to (chosen in the set-up dialog).
    QPrinter& impressoraGrafica();
    /// Releases what needs the application object (called as it ends).
    void liberaRecursosQt();
    static int tamanhoFonteGrafica(const QString& codigoCompactacao, QChar orientacao);
    /// Draws the page as graphic mode does, on any paint device.
    void desenhaPagina(QPainter& pintor) const;

    // ---- spool files -------------------------------------------------------
    static QString nomeArquivoSpool(const QDateTime& momento);
    /// Deletes the "Tmp*.IMP" files of `pasta` of another day than `novoNome`.
    static void limpaSpool(const QString& pasta, const QString& novoNome);
    /// Folder on the client's share for a "\\tsclient\" relative name, with
    /// steps that would leave the share dropped.
    QString pastaNoCliente(const QString& relativo) const;

private:
    int indice(int linha, int coluna) const { return (linha - 1) * MaximoColunas + (coluna - 1); }
    int linhasSaida() const;
    int colunasSaida() const;
    QByteArray prefixoPagina(const CodificadorImpressao& enc) const;
    QByteArray bytesLinha(const CodificadorImpressao& enc, int linha) const;
    void anexaLinha(QByteArray& destino, const CodificadorImpressao& enc, int linha) const;
    bool escreveBytes(const QByteArray& bytes);
    bool descarregaPendentes();
    static constexpr qsizetype LimitePendentes = 64 * 1024;
    void falha(const QString& mensagem);
    bool imprimePaginaGrafica();
    bool remotoComProgresso() const;
    void fechaProgresso();

    // One char per cell; a cell holding a control string of more than one
    // character keeps its first char here and the whole string aside.
    std::vector<char16_t> celulas_;
    QHash<int, QString> controles_;
    int linhasUsadas_ = 0;   ///< rows 1..n may hold text; the rest is blank
    int colunasUsadas_ = 0;  ///< columns 1..n of those rows may hold text

    std::unique_ptr<SaidaImpressao> saida_;
    std::unique_ptr<CodificadorImpressao> codificador_;
    QByteArray pendentes_;  ///< bytes of Escreve not yet written
    bool falhou_ = false;
    QString erro_;
    QString descricaoSaida_;
    bool tsDesligada_ = false;
    bool progressoAtivo_ = false;
    std::unique_ptr<QWidget> janelaProgresso_;
    QString arquivoSpool_;       ///< spool file of the open run
    QString pastaClienteUsada_;  ///< client folder of the open remote run; empty for a local run
    std::unique_ptr<TipoImprLogica> tipoImpr_;
    // The print's windows, built once and shown again at each print.
    std::unique_ptr<TfoTipoImpr> dialogoTipoImpr_;
    std::unique_ptr<TfoQtdCopias> dialogoCopias_;
    std::unique_ptr<TfoNFGobezPreview> dialogoPreview_;
    std::unique_ptr<QPrinter> impressora_;
    std::optional<AmbienteImpressao> ambienteDaImpressao_;
};

/// The program's engine.
MotorImpressao& motorImpressao();

} // namespace krav
