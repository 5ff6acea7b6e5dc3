// krav_gerador: fills a company's database with clients, products and
// fiscal documents for benchmarks and for trying the program on a large
// company. The company is the data directory given (under KRAV_DADOS, on
// the engine KRAV_BANCO names), or a SQLite file given with --arquivo.

#include "gerador.h"

#include "data/sessao.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace krav;

// Turns the command-line options into a generator configuration, opens one database and hands both
// to gerador::gera, which reports its progress through a callback. The options are checked before
// a database is opened, so a usage error ends with code 2 and touches no data. A database that
// already has notes, or an ErroBanco, ends with 1; a finished run ends with 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Gera clientes, produtos e notas com itens numa empresa vazia."));
    p.addHelpOption();
    const QCommandLineOption diretorio(QStringLiteral("diretorio"), QStringLiteral("Diretório da empresa."), QStringLiteral("dir"));
    const QCommandLineOption arquivo(QStringLiteral("arquivo"), QStringLiteral("Arquivo SQLite a preencher."), QStringLiteral("arq"));
    const QCommandLineOption filiais(QStringLiteral("filiais"), QStringLiteral("Filiais (2)."), QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption clientes(QStringLiteral("clientes"), QStringLiteral("Clientes por filial (1000)."), QStringLiteral("n"),
                                      QStringLiteral("1000"));
    const QCommandLineOption produtos(QStringLiteral("produtos"), QStringLiteral("Produtos por filial (2000)."), QStringLiteral("n"),
                                      QStringLiteral("2000"));
    const QCommandLineOption documentos(QStringLiteral("documentos"), QStringLiteral("Notas ao todo (10000)."), QStringLiteral("n"),
                                        QStringLiteral("10000"));
    const QCommandLineOption itens(QStringLiteral("itens"), QStringLiteral("Itens por nota, em média (10)."), QStringLiteral("n"),
                                   QStringLiteral("10"));
    const QCommandLineOption meses(QStringLiteral("meses"), QStringLiteral("Meses de movimento (12)."), QStringLiteral("n"),
                                   QStringLiteral("12"));
    const QCommandLineOption fim(QStringLiteral("fim"), QStringLiteral("Último dia do movimento, aaaa-mm-dd (hoje)."),
                                 QStringLiteral("data"));
    const QCommandLineOption semente(QStringLiteral("semente"), QStringLiteral("Semente (1)."), QStringLiteral("n"), QStringLiteral("1"));
    p.addOptions({diretorio, arquivo, filiais, clientes, produtos, documentos, itens, meses, fim, semente});
    p.process(app);
    // The flags are equal when both options are given or neither is, so this one test demands
    // exactly one target.
    if (p.isSet(diretorio) == p.isSet(arquivo)) {
        std::fprintf(stderr, "Informe --diretorio ou --arquivo.\n");
        return 2;
    }

    gerador::Config c;
    // toInt gives 0 for text that is not a number, so a malformed count is raised to the floor
    // instead of refused: "--filiais abc" runs with 1, not with the default 2. Only the number of
    // documents may be 0.
    c.filiais = std::max(1, p.value(filiais).toInt());
    c.clientes = std::max(1, p.value(clientes).toInt());
    c.produtos = std::max(1, p.value(produtos).toInt());
    c.documentos = std::max(0, p.value(documentos).toInt());
    c.itensMedio = std::max(1, p.value(itens).toInt());
    c.meses = std::max(1, p.value(meses).toInt());
    // Only a date typed by the user can fail the check below: 2024-02-30 gives an invalid QDate
    // and exit code 2.
    c.fim = p.isSet(fim) ? QDate::fromString(p.value(fim), Qt::ISODate) : QDate::currentDate();
    c.semente = p.value(semente).toUInt();
    if (!c.fim.isValid()) {
        std::fprintf(stderr, "Data inválida em --fim.\n");
        return 2;
    }
    try {
        std::unique_ptr<Banco> b = p.isSet(arquivo) ? Banco::abreSQLite(p.value(arquivo)) : abreBancoDoDiretorio(p.value(diretorio));
        registraTabelasMovPed();
        // Must come before the count, which needs the table to exist even in a database just
        // created.
        b->garanteTabela(QStringLiteral("Notas"));
        if (b->escalar(QStringLiteral("SELECT COUNT(*) FROM notas")).toLongLong() > 0) {
            std::fprintf(stderr, "A empresa já tem notas; o gerador só preenche empresas vazias.\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        // The callback holds the timer by reference, so the timer must outlive the call. Flushing
        // each line keeps progress visible when stdout goes to a pipe or a file, where it would
        // otherwise be buffered.
        const auto r = gerador::gera(*b, c, [&t](const QString& s) {
            std::printf("%8.1f s  %s\n", t.elapsed() / 1000.0, qPrintable(s));
            std::fflush(stdout);
        });
        std::printf("Pronto em %.1f s: %lld clientes, %lld produtos, %lld notas, %lld itens.\n", t.elapsed() / 1000.0,
                    r.clientes, r.produtos, r.documentos, r.itens);
    } catch (const ErroBanco& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensagem()));
        return 1;
    }
    return 0;
}
