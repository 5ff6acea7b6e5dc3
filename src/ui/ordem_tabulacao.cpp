#include "ui/ordem_tabulacao.h"

#include "core/caminhos.h"
#include "print/saida_impressao.h"
#include "services/texto_estacao.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QWidget>

namespace krav {

const QString OrdemTabulacao::PararAqui = QStringLiteral("Parar Aqui...");

OrdemTabulacao::OrdemTabulacao(QString nomeArquivo, QStringList padrao)
    : linhas(padrao), nomeArquivo_(std::move(nomeArquivo)), padrao_(std::move(padrao))
{
}

bool OrdemTabulacao::carrega(const QString& pasta)
{
    const QString caminho = caminhos::achaSemCaixa(pasta, nomeArquivo_);
    if (caminho.isEmpty())
        return false;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringList lidas = TextoArquivoEstacao(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lidas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A string list saved to a file ends with a line break: no line after it.
    while (!lidas.isEmpty() && lidas.back().isEmpty())
        lidas.removeLast();
    if (lidas.isEmpty())
        return false;
    linhas = lidas;
    return true;
}

bool OrdemTabulacao::grava(const QString& pasta) const
{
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
