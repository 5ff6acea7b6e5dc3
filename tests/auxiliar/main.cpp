// Second station for the tests: opens the same company database as the
// test (same environment) and holds a lock or raises a counter.
//   krav_auxiliar trava DIR TABELA V1 [V2...]  -> edits the row, prints
//                                                 "travado", waits for a line
//   krav_auxiliar contador DIR N               -> raises Contador N times,
//                                                 prints each number
#include "auxiliar/tabelas_teste.h"
#include "data/dataset.h"
#include "data/sessao.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

using namespace krav;

static int executa(const QCoreApplication& app);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int r = executa(app);
    fechaBancos();
    return r;
}

static int executa(const QCoreApplication& app)
{
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    teste::defineTabelasTeste();
    try {
        defineBancoEmpresa(abreBancoDoDiretorio(a[2]));
        if (a[1] == "trava") {
            Table t(a[3]);
            t.Open();
            QVariantList chave;
            for (int i = 4; i < a.size(); ++i)
                chave << a[i].toLongLong();
            if (!t.FindKey(chave)) {
                std::puts("ausente");
                return 3;
            }
            t.Edit();
            std::puts("travado");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            t.Cancel();
            return 0;
        }
        if (a[1] == "contador") {
            const int n = a[3].toInt();
            for (int i = 0; i < n; ++i) {
                const qint64 v = bancoEmpresa().incrementaContador("Contador", {"Filial"}, {1}, "Ultimo", 1, 60000);
                std::printf("%lld\n", static_cast<long long>(v));
            }
            std::fflush(stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
    return 2;
}
