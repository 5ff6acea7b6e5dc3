/*
 * Sets Brazilian Portuguese for the program's locale and Qt's own texts, and tells whether a lock
 * key is on. For the keys, EstadoTecla turns the key code into the names its two sources use, asks
 * the X server first and then the console's lights. A source that cannot tell answers nothing
 * instead of "off", which is what lets the next one be tried.
 */
#include "core/regional.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <dlfcn.h>
#include <optional>

#if __has_include(<X11/XKBlib.h>)
#include <X11/XKBlib.h>
#define KRAV_COM_X11 1
#endif

namespace krav {

const FormatosRegionais& formatosRegionais()
{
    static const FormatosRegionais f;
    return f;
}

void AjustaConfiguracaoRegional()
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    if (QLocale() != br)
        QLocale::setDefault(br);
}

QTranslator* InstalaTraducoesQt()
{
    // The application becomes the parent and so the owner; only a failed load or install deletes
    // the translator here.
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(t)) {
        delete t;
        return nullptr;
    }
    return t;
}

namespace {

struct Indicador {
    const char* x11;   // indicator name of the X keyboard extension
    const char* luz;   // suffix of the console's LED folders
};

std::optional<Indicador> indicadorDe(int tecla)
{
    switch (tecla) {
    case VK_CAPITAL: return Indicador{"Caps Lock", "capslock"};
    case VK_NUMLOCK: return Indicador{"Num Lock", "numlock"};
    case VK_SCROLL: return Indicador{"Scroll Lock", "scrolllock"};
    default: return std::nullopt;
    }
}

#ifdef KRAV_COM_X11
// libX11 is loaded at run time, so the program also starts where there is
// no X library at all.
std::optional<bool> estadoX11(const char* nome)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::nullopt;
    // Opened on the first call that finds a display set and never closed; a failed load is
    // remembered too, so it is not tried again.
    static void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        return std::nullopt;
    auto abre = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(lib, "XOpenDisplay"));
    auto fecha = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(lib, "XCloseDisplay"));
    auto atomo = reinterpret_cast<decltype(&XInternAtom)>(dlsym(lib, "XInternAtom"));
    auto indicador = reinterpret_cast<decltype(&XkbGetNamedIndicator)>(dlsym(lib, "XkbGetNamedIndicator"));
    if (!abre || !fecha || !atomo || !indicador)
        return std::nullopt;
    Display* d = abre(nullptr);
    if (!d)
        return std::nullopt;
    Bool ligado = False;
    // The call returns whether the keyboard has an indicator of that name, and the state comes
    // back in ligado; without the first, the second means nothing.
    const Bool achou = indicador(d, atomo(d, nome, False), nullptr, &ligado, nullptr, nullptr);
    fecha(d);
    if (!achou)
        return std::nullopt;
    return ligado != False;
}
#endif

std::optional<bool> estadoConsole(const char* luz)
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    // Entries look like "input3::capslock", one for each keyboard that has the light; a single lit
    // one is enough for "on".
    const QStringList nomes = leds.entryList({QStringLiteral("*::") + QLatin1String(luz)}, QDir::Dirs | QDir::System);
    if (nomes.isEmpty())
        return std::nullopt;
    for (const QString& n : nomes) {
        QFile f(leds.filePath(n) + QStringLiteral("/brightness"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

} // namespace

int EstadoTecla(int teclaVirtual)
{
    const auto ind = indicadorDe(teclaVirtual);
    if (!ind)
        return 0;
    std::optional<bool> ligado;
#ifdef KRAV_COM_X11
    ligado = estadoX11(ind->x11);
#endif
    // Only a missing answer leads here: an "off" from the X server is final.
    if (!ligado)
        ligado = estadoConsole(ind->luz);
    return ligado.value_or(false) ? 1 : 0;
}

} // namespace krav
