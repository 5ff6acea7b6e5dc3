#include "print/ambiente_impressao.h"

#include "core/contexto.h"

#include "core/caminhos.h"

#include <QFile>
#include <QStringDecoder>

namespace krav {

QList<EntradaIni> leIni(const QString& arquivo)
{
    QList<EntradaIni> lista;
    QFile f(arquivo);
    if (arquivo.isEmpty() || !f.open(QIODevice::ReadOnly))
        return lista;
    const QByteArray bytes = f.readAll();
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
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0)
            continue;
        lista.append({secao, linha.left(igual).trimmed(), linha.mid(igual + 1).trimmed()});
    }
    return lista;
}

AmbienteImpressao ambienteImpressaoDaEstacao()
{
    AmbienteImpressao a;
    a.pastaEstacao = caminhos::estacao();
    a.pastaInstalacao = caminhos::instalacao();
    a.pastaClienteRemoto = caminhos::clienteRemoto();
    // The order of the ports matters: "LPT1" falls back to the first one.
    const QString ini = caminhos::achaSemCaixa(a.pastaEstacao, QStringLiteral("Impressao.ini"));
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
    if (!c.NomeModulo.isEmpty())
        a.NomeModulo = c.NomeModulo;
    a.NomeFilialAtual = c.NomeFilialAtual;
    a.TituloMenuRelatorio = c.TituloMenuRelatorio;
    a.FatModNf = c.FatModNf;
    a.ImpressaoViaTs = c.ImpressaoViaTs;
    return a;
}

} // namespace krav
