#pragma once
// Forms and data modules by class name. An earlier part of the program
// (the start-up, a menu) must create screens and modules that later areas
// build; each area registers a factory here under the class name, and the
// caller creates through the registry. A name nobody registered is simply
// absent, so callers skip it or leave its menu item disabled.
//
// The registry also keeps the instance created last under each name, which
// is how the rest of the program reaches the process-wide forms and data
// modules created at start-up.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace krav {

using FabricaFormulario = std::function<QObject*()>;

class RegistroFormularios {
public:
    /// Adds or replaces the factory for `classe`.
    void registra(const QString& classe, FabricaFormulario fabrica);
    void remove(const QString& classe);
    bool registrado(const QString& classe) const;

    /// Creates one instance through the factory and remembers it as the
    /// current instance of `classe`. Null when no factory is registered.
    /// The caller owns what it gets.
    QObject* cria(const QString& classe);

    /// The instance last created under `classe`, while it lives.
    QObject* instancia(const QString& classe) const;

    template <typename T>
    T* instancia(const QString& classe) const
    {
        return qobject_cast<T*>(instancia(classe));
    }

private:
    QHash<QString, FabricaFormulario> fabricas_;
    QHash<QString, QPointer<QObject>> instancias_;
};

/// The program's registry, filled by each area at start-up.
RegistroFormularios& formularios();

} // namespace krav
