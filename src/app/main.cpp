#include "app/inicio.h"
#include "app/ligacoes.h"
#include "core/regional.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    krav::InstalaTraducoesQt();
    // Each area adds its forms and data modules to krav::formularios() here,
    // before the start-up walks its creation order.
    krav::ligaAreas();
    int r = 0;
    {
        krav::Inicio inicio;
        if (inicio.prepara())
            r = inicio.executa();
    }
    krav::encerraAreas();
    return r;
}
