/*
 * Builds the print engine's picture of its surroundings. The station's folders come first, then
 * its ini file is located without regard to case, parsed into entries and sorted into ports and a
 * code page; the program's variant lays the working context over that result. A mutex-guarded
 * table shared by the callers remembers where files were found, keyed on folder and name.
 */
#include "print/ambiente_impressao.h"

#include "core/contexto.h"

#include "core/caminhos.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <mutex>
#include <sys/stat.h>

namespace krav {

QList<EntradaIni> leIni(const QString& arquivo)
{
    QList<EntradaIni> lista;
    QFile f(arquivo);
    if (arquivo.isEmpty() || !f.open(QIODevice::ReadOnly))
        return lista;
    const QByteArray bytes = f.readAll();
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held for a next call, so such text also falls back to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = QString::fromLatin1(bytes);
    QString secao;
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        linha = linha.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')) || linha.startsWith(QLatin1Char('#')))
            continue;
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            secao = linha.mid(1, linha.size() - 2).trimmed();
            continue;
        }
        // The first "=" splits the line, so a value may hold more of them. "LPT1=/dev/usb/lp0" has
        // it at 4: the key is the first four characters. A line without one (-1) or with no key
        // (0) is skipped.
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0)
            continue;
        lista.append({secao, linha.left(igual).trimmed(), linha.mid(igual + 1).trimmed()});
    }
    return lista;
}

QString achaNaPastaSemCaixa(const QString& pasta, const QString& nome)
{
    // The folder's modification time to the nanosecond, straight from the
    // system: a QDateTime of it costs a time zone conversion every print.
    struct Alteracao {
        qint64 segundos = -1, nanos = 0;
        bool valida() const { return segundos >= 0; }
        bool operator==(const Alteracao&) const = default;
    };
    struct Lembrado {
        Alteracao alterada;
        QString caminho;
    };
    static std::mutex trava;
    static QHash<QString, Lembrado> lembrados;
    if (pasta.isEmpty())
        return caminhos::achaSemCaixa(pasta, nome);
    const QString chave = pasta + QChar(0) + nome;
    Alteracao alterada;
    // The time is taken before the search: a change made during the search leaves an older time in
    // the table, and the next call searches again.
    struct stat st {};
    if (::stat(QFile::encodeName(pasta).constData(), &st) == 0)
        alterada = {qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
    {
        std::lock_guard l(trava);
        const auto it = lembrados.constFind(chave);
        if (it != lembrados.cend() && alterada.valida() && it->alterada == alterada)
            return it->caminho;
    }
    // The lock is not held while the folder is searched; two threads may both search, and the
    // later insert replaces the earlier.
    const QString caminho = caminhos::achaSemCaixa(pasta, nome);
    std::lock_guard l(trava);
    lembrados.insert(chave, {alterada, caminho});
    return caminho;
}

AmbienteImpressao ambienteImpressaoDaEstacao()
{
    AmbienteImpressao a;
    a.pastaEstacao = caminhos::estacao();
    a.pastaInstalacao = caminhos::instalacao();
    a.pastaClienteRemoto = caminhos::clienteRemoto();
    // The order of the ports matters: "LPT1" falls back to the first one.
    const QString ini = achaNaPastaSemCaixa(a.pastaEstacao, QStringLiteral("Impressao.ini"));
    // Repeated ports are appended as further entries, while a repeated PaginaCodigo replaces the
    // one before.
    for (const auto& e : leIni(ini)) {
        if (e.secao.compare(QLatin1String("Portas"), Qt::CaseInsensitive) == 0 && !e.valor.isEmpty())
            a.portas.append({e.chave, e.valor});
        else if (e.secao.compare(QLatin1String("Texto"), Qt::CaseInsensitive) == 0
                 && e.chave.compare(QLatin1String("PaginaCodigo"), Qt::CaseInsensitive) == 0
                 && !e.valor.isEmpty())
            a.paginaCodigo = e.valor;
    }
    return a;
}

AmbienteImpressao ambienteImpressaoDoPrograma()
{
    AmbienteImpressao a = ambienteImpressaoDaEstacao();
    const Contexto& c = contexto();
    // An empty module name leaves the structure's default standing.
    if (!c.NomeModulo.isEmpty())
        a.NomeModulo = c.NomeModulo;
    a.NomeFilialAtual = c.NomeFilialAtual;
    a.TituloMenuRelatorio = c.TituloMenuRelatorio;
    a.FatModNf = c.FatModNf;
    a.ImpressaoViaTs = c.ImpressaoViaTs;
    return a;
}

} // namespace krav
