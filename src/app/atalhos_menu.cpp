#include "app/atalhos_menu.h"

#include <QSet>

namespace krav {

namespace {

bool letraDeAtalho(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

/// The positions of the caption's letters a menu may give, the word
/// initials first when `iniciais`, else the others.
QList<int> candidatas(const QString& legenda, bool iniciais)
{
    QList<int> r;
    for (int i = 0; i < legenda.size(); ++i) {
        const bool inicio = i == 0 || !legenda[i - 1].isLetterOrNumber();
        if (letraDeAtalho(legenda[i]) && inicio == iniciais)
            r << i;
    }
    return r;
}

QString marcada(const QString& legenda, int posicao)
{
    QString r;
    r.reserve(legenda.size() + 2);
    for (int i = 0; i < legenda.size(); ++i) {
        if (i == posicao)
            r += QLatin1Char('&');
        r += legenda[i];
        if (legenda[i] == QLatin1Char('&'))
            r += QLatin1Char('&');
    }
    return r;
}

} // namespace

QHash<QString, QString> legendasComAtalho(const std::vector<ItemMenu>& itens, const std::function<bool(const QString&)>& mostrado)
{
    // The shown items of each menu, in the table's order.
    QHash<QString, QList<const ItemMenu*>> menus;
    QStringList ordem;
    for (const ItemMenu& i : itens) {
        if (mostrado && !mostrado(i.id))
            continue;
        if (!menus.contains(i.pai))
            ordem << i.pai;
        menus[i.pai] << &i;
    }
    QHash<QString, QString> r;
    for (const ItemMenu& i : itens)
        r.insert(i.id, marcada(i.legenda, -1));
    for (const QString& pai : ordem) {
        const QList<const ItemMenu*>& doMenu = menus[pai];
        QSet<QChar> tomadas;
        QHash<const ItemMenu*, int> posicao;
        // Word initials first for every item, then any letter for those left.
        for (bool iniciais : {true, false})
            for (const ItemMenu* i : doMenu) {
                if (posicao.contains(i))
                    continue;
                for (int p : candidatas(i->legenda, iniciais)) {
                    const QChar c = i->legenda[p].toLower();
                    if (tomadas.contains(c))
                        continue;
                    tomadas.insert(c);
                    posicao.insert(i, p);
                    break;
                }
            }
        for (auto it = posicao.constBegin(); it != posicao.constEnd(); ++it)
            r.insert(it.key()->id, marcada(it.key()->legenda, it.value()));
    }
    return r;
}

QChar letraDoAtalho(const QString& legenda)
{
    for (int i = 0; i + 1 < legenda.size(); ++i) {
        if (legenda[i] != QLatin1Char('&'))
            continue;
        if (legenda[i + 1] != QLatin1Char('&'))
            return legenda[i + 1].toLower();
        ++i; // "&&" is a "&" shown
    }
    return QChar();
}

} // namespace krav
