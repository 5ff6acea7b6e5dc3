#include "app/atalhos_menu.h"

namespace krav {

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
        r.insert(i.id, legendaMarcada(i.legenda, -1));
    for (const QString& pai : ordem) {
        const QList<const ItemMenu*>& doMenu = menus[pai];
        QStringList legendas;
        for (const ItemMenu* i : doMenu)
            legendas << i->legenda;
        QSet<QChar> tomadas;
        QList<int> posicoes = letrasDasLegendas(legendas, tomadas);
        // A menu may hold more items than its captions have letters.
        partilhaLetrasQueFaltam(legendas, posicoes);
        for (qsizetype k = 0; k < doMenu.size(); ++k)
            if (posicoes[k] >= 0)
                r.insert(doMenu[k]->id, legendaMarcada(doMenu[k]->legenda, posicoes[k]));
    }
    return r;
}

} // namespace krav
