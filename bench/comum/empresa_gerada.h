#pragma once
// The company the benchmarks run on, generated per size into the run's
// folder (KRAV_BENCH_ITENS sets the number of items, a million by
// default). A run has a folder of its own unless KRAV_BENCH_PASTA names
// one, whose finished companies later runs naming it reuse.
#include "../tools/gerador/gerador.h"
#include "pasta_bench.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <string>

namespace krav::bench {

inline qint64 itensBench()
{
    return qEnvironmentVariableIsSet("KRAV_BENCH_ITENS") ? qEnvironmentVariable("KRAV_BENCH_ITENS").toLongLong()
                                                         : 1000000;
}

/// The company file of a benchmark for the current size, in the run's
/// folder.
inline QString arquivoBench(const char* nome)
{
    return pastaBench().filePath(QStringLiteral("krav_bench_%1_%2.sqlite").arg(QLatin1String(nome)).arg(itensBench()));
}

/// The benchmark file `nome` for the current size, filled by `prepara`
/// unless a finished one is there: a marker beside it tells a finished file
/// from one a stopped run left half written.
inline QString arquivoPreparado(const char* nome, const std::function<void(const QString&)>& prepara)
{
    const QString arquivo = arquivoBench(nome);
    const QString pronto = arquivo + QStringLiteral(".ok");
    if (QFile::exists(arquivo) && QFile::exists(pronto))
        return arquivo;
    QFile::remove(arquivo);
    prepara(arquivo);
    QFile f(pronto);
    f.open(QIODevice::WriteOnly);
    return arquivo;
}

/// Two branches, 2000 clients, 5000 products, ten items a document on
/// average over 24 months ending in December 2024.
inline gerador::Config configBench(qint64 itens)
{
    gerador::Config c;
    c.filiais = 2;
    c.clientes = 2000;
    c.produtos = 5000;
    c.itensMedio = 10;
    c.documentos = int(std::max<qint64>(1, itens / c.itensMedio));
    c.meses = 24;
    c.fim = QDate(2024, 12, 31);
    return c;
}

/// Generates the company in `arquivo` unless a finished one is there, then
/// runs `aoGerar` on it; what `aoGerar` returns is kept in the marker of a
/// finished company and returned on every run.
inline QByteArray empresaGerada(const QString& arquivo, const gerador::Config& c,
                                const std::function<QByteArray(Banco&, const gerador::Resultado&)>& aoGerar)
{
    const QString pronto = arquivo + QStringLiteral(".ok");
    if (!QFile::exists(pronto)) {
        for (const char* sufixo : {"", "-wal", "-shm"})
            QFile::remove(arquivo + QLatin1String(sufixo));
        auto b = Banco::abreSQLite(arquivo);
        std::fprintf(stderr, "gerando %s ...\n", qPrintable(arquivo));
        const auto g = gerador::gera(*b, c, [](const QString& s) { std::fprintf(stderr, "  %s\n", qPrintable(s)); });
        const QByteArray marca = aoGerar(*b, g);
        QFile f(pronto);
        f.open(QIODevice::WriteOnly);
        f.write(marca);
    }
    QFile f(pronto);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

/// The key of the generated 100-item document, kept in the company's
/// marker a field a line, and read back from it.
inline QByteArray marcaDaChave(const gerador::Resultado& g)
{
    QByteArray m;
    for (const auto& v : g.chavePrimeiro)
        m += (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString()).toUtf8() + "\n";
    return m;
}

inline QVariantList chaveDaMarca(const QByteArray& marca)
{
    const QStringList partes = QString::fromUtf8(marca).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVariantList chave;
    for (int i = 0; i < 4; ++i)
        chave << partes.value(i).toInt();
    chave << QDate::fromString(partes.value(4), Qt::ISODate);
    return chave;
}

/// A generated company whose first document has 100 items.
struct EmpresaComDocumento {
    QString arquivo;
    QVariantList chave; ///< Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA of the 100-item document
    /// The key as the record locks spell it ("F|N|T|C|yyyy-mm-dd").
    std::string textoChave() const
    {
        return QStringList{chave[0].toString(), chave[1].toString(), chave[2].toString(), chave[3].toString(),
                           chave[4].toDate().toString(Qt::ISODate)}
            .join(QLatin1Char('|'))
            .toStdString();
    }
};

/// The company of `arquivo` for the current size, generated when missing;
/// the marker keeps the key of its 100-item document.
inline EmpresaComDocumento empresaComDocumento(const QString& arquivo)
{
    EmpresaComDocumento r;
    r.arquivo = arquivo;
    gerador::Config c = configBench(itensBench());
    c.itensPrimeiro = 100;
    r.chave = chaveDaMarca(empresaGerada(arquivo, c, [](Banco&, const gerador::Resultado& g) { return marcaDaChave(g); }));
    return r;
}

/// What the invoice save needs of a generated company beside its document
/// `chave` (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA): the
/// natures of operation it checks against the registry, which the generator
/// leaves empty, and the branch in the client's state (a sale inside the
/// state).
inline void preparaGravacaoNota(Banco& b, const QVariantList& chave)
{
    b.garanteTabela(QStringLiteral("Natuoper"));
    for (int nat : {5102, 6102, 1102})
        b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, GERA_DUPL) SELECT ?, 'S' "
                                 "WHERE NOT EXISTS (SELECT 1 FROM Natuoper WHERE Cod_NatOpe = ?)"),
                  {nat, nat});
    b.garanteTabela(QStringLiteral("Filial"));
    const QVariant filial = chave[0], cliente = chave[3];
    b.executa(QStringLiteral("INSERT INTO Filial (Filial) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM Filial WHERE Filial = ?)"),
              {filial, filial});
    b.executa(QStringLiteral("UPDATE Filial SET Fil_Estado = (SELECT ESTADO FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?) "
                             "WHERE Filial = ?"),
              {filial, cliente, filial});
    b.garanteTabela(QStringLiteral("NOTAS_Carimbos"));
}

} // namespace krav::bench
