#include "ui/ordem_tabulacao.h"

#include "core/caminhos.h"
#include "print/saida_impressao.h"
#include "services/texto_estacao.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QSaveFile>
#include <QWidget>

#include <sys/stat.h>
#include <time.h>

namespace krav {

namespace {

/// What the file system says of a folder or file: enough to tell that it
/// was not changed, replaced, created or removed since.
struct Marca {
    bool existe = false;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t tamanho = 0;
    qint64 mudanca = 0; ///< status change, in nanoseconds
    qint64 modificacao = 0;
    bool operator==(const Marca&) const = default;
};

Marca marcaDe(const QString& caminho)
{
    struct stat s;
    if (caminho.isEmpty() || ::stat(QFile::encodeName(caminho).constData(), &s) != 0)
        return {};
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {true, s.st_dev, s.st_ino, s.st_size, ns(s.st_ctim), ns(s.st_mtim)};
}

qint64 agoraNs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

/// A station's order file as it was read: the screen opens many times a
/// day and the file seldom changes, so an opening that finds the folder
/// and the file as they were takes these lines instead of searching the
/// folder again.
struct ArquivoLido {
    Marca pasta;
    QString caminho; ///< as found, empty when there was none
    Marca arquivo;
    bool lido = false;
    QStringList linhas;
};

// Used by the screens, on the main thread only.
QHash<QString, ArquivoLido>& arquivosLidos()
{
    static QHash<QString, ArquivoLido> lidos;
    return lidos;
}

QString chaveLido(const QString& pasta, const QString& nome) { return pasta + QLatin1Char('/') + nome; }

} // namespace

const QString OrdemTabulacao::PararAqui = QStringLiteral("Parar Aqui...");

OrdemTabulacao::OrdemTabulacao(QString nomeArquivo, QStringList padrao)
    : linhas(padrao), nomeArquivo_(std::move(nomeArquivo)), padrao_(std::move(padrao))
{
}

bool OrdemTabulacao::carrega(const QString& pasta)
{
    const QString chave = chaveLido(pasta, nomeArquivo_);
    QHash<QString, ArquivoLido>& lidos = arquivosLidos();
    const Marca marcaPasta = marcaDe(pasta);
    if (const auto it = lidos.constFind(chave);
        it != lidos.cend() && it->pasta == marcaPasta && it->arquivo == marcaDe(it->caminho)) {
        if (it->lido)
            linhas = it->linhas;
        return it->lido;
    }
    lidos.remove(chave);

    const qint64 inicio = agoraNs();
    ArquivoLido a;
    a.pasta = marcaPasta;
    a.caminho = caminhos::achaSemCaixa(pasta, nomeArquivo_);
    a.arquivo = marcaDe(a.caminho);
    QFile f(a.caminho);
    if (!a.caminho.isEmpty() && f.open(QIODevice::ReadOnly)) {
        QStringList lidas = TextoArquivoEstacao(f.readAll()).split(QLatin1Char('\n'));
        for (QString& l : lidas)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
        // A string list saved to a file ends with a line break: no line after it.
        while (!lidas.isEmpty() && lidas.back().isEmpty())
            lidas.removeLast();
        a.lido = !lidas.isEmpty();
        a.linhas = lidas;
    }
    // The file system stamps its changes with a coarse clock: a change
    // made in the same tick as one already seen leaves the stamps alike.
    // Kept only what was last changed well before it was read, so a later
    // change always shows in the stamps.
    constexpr qint64 margem = 2'000'000'000;
    if (a.pasta.mudanca < inicio - margem && a.pasta.modificacao < inicio - margem &&
        a.arquivo.mudanca < inicio - margem && a.arquivo.modificacao < inicio - margem && a.arquivo == marcaDe(a.caminho))
        lidos.insert(chave, a);
    if (a.lido)
        linhas = a.linhas;
    return a.lido;
}

bool OrdemTabulacao::grava(const QString& pasta) const
{
    arquivosLidos().remove(chaveLido(pasta, nomeArquivo_));
    const QString achado = caminhos::achaSemCaixa(pasta, nomeArquivo_);
    // The stations' own form (Windows-1252, CR LF), written whole or not at
    // all: a failed write leaves the former file.
    QSaveFile f(achado.isEmpty() ? pasta + QLatin1Char('/') + nomeArquivo_ : achado);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const CodificadorImpressao cod(QStringLiteral("windows-1252"));
    QByteArray dados;
    for (const QString& l : linhas)
        dados += cod.codifica(l) + QByteArrayLiteral("\r\n");
    return f.write(dados) == dados.size() && f.commit();
}

bool OrdemTabulacao::restaura(const QString& pasta) const
{
    arquivosLidos().remove(chaveLido(pasta, nomeArquivo_));
    const QString achado = caminhos::achaSemCaixa(pasta, nomeArquivo_);
    return achado.isEmpty() || QFile::remove(achado);
}

QStringList OrdemTabulacao::rotulos() const
{
    QStringList r;
    for (const QString& l : linhas)
        r << l.section(QLatin1Char(';'), 1).left(60);
    return r;
}

void OrdemTabulacao::reordena(const QStringList& ordem)
{
    for (int k = 0; k < ordem.size() && k < linhas.size(); ++k) {
        const QStringList atuais = rotulos();
        const int de = atuais.indexOf(ordem[k], k);
        if (de < 0)
            break;
        linhas.move(de, k);
    }
}

QList<OrdemTabulacao::Posicao> OrdemTabulacao::posicoes() const
{
    QList<Posicao> r;
    bool paraComTab = true;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString nome = linhas[i].section(QLatin1Char(';'), 0, 0);
        if (nome == PararAqui)
            paraComTab = false;
        r.append({nome, i, paraComTab});
    }
    return r;
}

namespace {

bool controleDeEntrada(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QDateTimeEdit*>(w);
}

} // namespace

void OrdemTabulacao::aplica(QWidget& janela) const
{
    // Qt keeps a chain, not numbers: the listed controls are chained in
    // their lines' order, which is what the indexes gave.
    QWidget* anterior = nullptr;
    for (const Posicao& p : posicoes()) {
        if (p.controle.isEmpty())
            continue;
        for (QWidget* w : janela.findChildren<QWidget*>(p.controle)) {
            if (!controleDeEntrada(w))
                continue;
            w->setFocusPolicy(p.paraComTab ? Qt::StrongFocus : Qt::ClickFocus);
            if (anterior)
                QWidget::setTabOrder(anterior, w);
            anterior = w;
        }
    }
}

} // namespace krav
