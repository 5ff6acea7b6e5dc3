/*
 * Keeps two tables by class name, the factories and the object each last built; cria fills the
 * second from the first, and instancia reads it through a QPointer, so a destroyed object reads as
 * null.
 */
#include "core/formularios.h"

namespace krav {

void RegistroFormularios::registra(const QString& classe, FabricaFormulario fabrica)
{
    fabricas_.insert(classe, std::move(fabrica));
}

void RegistroFormularios::remove(const QString& classe)
{
    fabricas_.remove(classe);
    instancias_.remove(classe);
}

bool RegistroFormularios::registrado(const QString& classe) const
{
    return fabricas_.contains(classe);
}

QObject* RegistroFormularios::cria(const QString& classe)
{
    const auto it = fabricas_.constFind(classe);
    // An empty std::function counts as unregistered, since calling it would throw.
    if (it == fabricas_.constEnd() || !*it)
        return nullptr;
    QObject* objeto = (*it)();
    if (objeto)
        instancias_.insert(classe, objeto);
    return objeto;
}

QObject* RegistroFormularios::instancia(const QString& classe) const
{
    return instancias_.value(classe).data();
}

} // namespace krav

namespace krav {

RegistroFormularios& formularios()
{
    static RegistroFormularios unico;
    return unico;
}

} // namespace krav
