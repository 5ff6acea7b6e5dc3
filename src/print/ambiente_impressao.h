#pragma once
// What the print engine needs to know about the station, the branch and the
// user. The engine asks for it through a hook each time it needs it, so the
// program can fill it from the working context and the parameter store while
// tests fill it directly.

#include <QList>
#include <QPair>
#include <QString>

namespace krav {

struct AmbienteImpressao {
    // Working context.
    QString NomeModulo = QStringLiteral("FATURAMENTO");
    QString NomeFilialAtual;
    /// "(CAPTION OF THE MENU ITEM)" of the report being printed, or empty.
    QString TituloMenuRelatorio;
    int FatModNf = 0;
    /// Remote-desktop printing as set at branch choice.
    bool ImpressaoViaTs = false;
    /// Branch parameter "DirImpTmp" (text) of the parameter store.
    QString ParametroDirImpTmp;

    // Station.
    QString pastaEstacao;        ///< ini files, Printers.txt, Servidor.txt
    QString pastaInstalacao;     ///< installation-wide ConfigTirvel.ini
    QString pastaClienteRemoto;  ///< stands for "\\tsclient\"; empty when none
    /// Port names ("LPT1", "COM2") and the device each one writes to, in the
    /// order the station lists them.
    QList<QPair<QString, QString>> portas;
    /// Single-byte code page of the bytes sent to printers and spool files.
    QString paginaCodigo = QStringLiteral("windows-1252");
};

/// One "chave=valor" of an ini file, with its section, in file order.
struct EntradaIni {
    QString secao;
    QString chave;
    QString valor;
};

/// Reads an ini file as the older stations wrote it: backslashes in values
/// are kept as they stand (paths), UTF-8 or else Windows-ANSI text. A missing
/// file gives nothing.
QList<EntradaIni> leIni(const QString& arquivo);

/// caminhos::achaSemCaixa for a name directly in `pasta`, remembered while
/// the folder is not changed (its modification time, one look at the
/// folder instead of a read of its entries): prints ask for the station's
/// settings files several times a run.
QString achaNaPastaSemCaixa(const QString& pasta, const QString& nome);

/// The station's values, filled from the folder settings and the station's
/// "Impressao.ini":
///   [Portas]  LPT1=/dev/usb/lp0  COM2=/dev/ttyS1 ...
///   [Texto]   PaginaCodigo=IBM850
/// The context fields keep their defaults.
AmbienteImpressao ambienteImpressaoDaEstacao();

/// The station's values plus the working context's (the program's source).
AmbienteImpressao ambienteImpressaoDoPrograma();

} // namespace krav
