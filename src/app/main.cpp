#include "app/inicio.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Each area adds its forms and data modules to krav::formularios() here,
    // before the start-up walks its creation order.
    krav::Inicio inicio;
    if (!inicio.prepara())
        return 0;
    return inicio.executa();
}
