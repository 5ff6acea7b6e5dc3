/*
 * Reads printer names through Qt and changes the user's default by rewriting one text file.
 * DefineImpressoraPadrao works on a replaceable ImpressorasSistema object held by one static
 * pointer; its CUPS version has lpoptionsComPadrao compute the new text and then saves it.
 */
#include "print/regional_impressora.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace krav {

namespace {

class ImpressorasCups final : public ImpressorasSistema {
public:
    QStringList nomes() const override { return QPrinterInfo::availablePrinterNames(); }
    QString padrao() const override { return QPrinterInfo::defaultPrinterName(); }

    bool gravaPadrao(const QString& nome) override
    {
        // The file lpoptions(1) keeps the user's defaults in; CUPS reads it
        // on every look-up of the default destination.
        const QString pasta = QDir::home().filePath(QStringLiteral(".cups"));
        if (!QDir().mkpath(pasta))
            return false;
        const QString caminho = QDir(pasta).filePath(QStringLiteral("lpoptions"));
        QString atual;
        QFile f(caminho);
        if (f.open(QIODevice::ReadOnly))
            atual = QString::fromUtf8(f.readAll());
        f.close();
        // Writes go to a temporary file that replaces the old one at commit, so a failed save
        // keeps the old settings. commit also returns false after a failed write.
        QSaveFile s(caminho);
        if (!s.open(QIODevice::WriteOnly))
            return false;
        s.write(lpoptionsComPadrao(atual, nome).toUtf8());
        return s.commit();
    }
};

std::unique_ptr<ImpressorasSistema>& atual()
{
    static std::unique_ptr<ImpressorasSistema> i = std::make_unique<ImpressorasCups>();
    return i;
}

} // namespace

ImpressorasSistema& impressorasSistema() { return *atual(); }

std::unique_ptr<ImpressorasSistema> instalaImpressorasSistema(std::unique_ptr<ImpressorasSistema> nova)
{
    // The caller now owns the old object, and references taken earlier from impressorasSistema()
    // live as long as it does. A null argument brings CUPS back.
    auto velha = std::move(atual());
    atual() = nova ? std::move(nova) : std::make_unique<ImpressorasCups>();
    return velha;
}

bool DefineImpressoraPadrao(const QString& nome)
{
    ImpressorasSistema& s = impressorasSistema();
    if (!s.nomes().contains(nome, Qt::CaseSensitive))
        return false;
    if (s.padrao() == nome)
        return true;
    // The default is read back, so a saved file that did not take effect still gives false.
    return s.gravaPadrao(nome) && s.padrao() == nome;
}

QString lpoptionsComPadrao(const QString& conteudo, const QString& impressora)
{
    // Groups: keyword, blanks, printer, options. With b chosen, "Default a x=1" and "Dest b y=2"
    // become "Dest a x=1" and "Default b y=2".
    static const QRegularExpression linhaDestino(QStringLiteral("^(Dest|Default)(\\s+)(\\S+)(.*)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QStringList linhas = conteudo.split(QLatin1Char('\n'));
    // The final line break yields an empty last element; kept, it would add a blank line on every
    // save.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    bool achou = false;
    for (QString& linha : linhas) {
        const auto m = linhaDestino.match(linha);
        if (!m.hasMatch())
            continue;
        const bool ehEla = m.captured(3) == impressora;
        achou = achou || ehEla;
        linha = (ehEla ? QStringLiteral("Default") : QStringLiteral("Dest")) + m.captured(2) + m.captured(3)
            + m.captured(4);
    }
    if (!achou)
        linhas << QStringLiteral("Default ") + impressora;
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace krav
