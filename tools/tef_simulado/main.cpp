// Stand-in card-payment manager for this machine, where the real one does
// not run: see gerenciador_simulado.h.

#include "gerenciador_simulado.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ConfiguracaoSimulada cfg;
    QString erro;
    if (!leArgumentos(app.arguments(), cfg, erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    GerenciadorSimulado gerenciador(cfg);
    // Whoever started it may wait for this line before sending requests.
    std::printf("pronto\n");
    std::fflush(stdout);
    return app.exec();
}
