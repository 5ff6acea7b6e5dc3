// The menu strips' Alt letters: none twice in one menu, word initials
// first, captions otherwise as the tables hold them.

#include "app/atalhos_menu.h"
#include "app/itens_menu.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

ItemMenu item(const QString& pai, const QString& legenda)
{
    ItemMenu i;
    i.pai = pai;
    i.legenda = legenda;
    i.id = pai.isEmpty() ? legenda : pai + QLatin1Char('>') + legenda;
    return i;
}

TEST(AtalhosMenu, LetrasDasTabelasSemRepetirNoMesmoMenu)
{
    struct Tabela {
        const char* nome;
        const std::vector<ItemMenu>& itens;
    };
    const Tabela tabelas[] = {{"fatura", itensMenuFatura()}, {"lojas", itensMenuFatLojas()}, {"reduzido", itensMenuFatRulbem()}};
    // every item shown, and every other item hidden (as an installation hides some)
    const std::function<bool(const QString&)> filtros[] = {{}, [](const QString& id) { return id.size() % 2 == 0; }};
    for (const Tabela& t : tabelas)
        for (const auto& mostrado : filtros) {
            SCOPED_TRACE(t.nome);
            const QHash<QString, QString> legendas = legendasComAtalho(t.itens, mostrado);
            QHash<QString, QHash<QChar, QString>> porMenu;
            std::vector<const ItemMenu*> semLetra;
            for (const ItemMenu& i : t.itens) {
                const QString l = legendas.value(i.id);
                QString sem = l;
                sem.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
                EXPECT_EQ(sem, i.legenda);
                if (mostrado && !mostrado(i.id)) {
                    EXPECT_TRUE(letraDoAtalho(l).isNull()) << l.toStdString();
                    continue;
                }
                const QChar c = letraDoAtalho(l);
                if (c.isNull()) {
                    semLetra.push_back(&i);
                    continue;
                }
                EXPECT_FALSE(porMenu[i.pai].contains(c))
                    << "menu \"" << i.pai.toStdString() << "\": " << l.toStdString() << " and "
                    << porMenu[i.pai].value(c).toStdString();
                porMenu[i.pai].insert(c, l);
            }
            // an item goes without only when its menu took all its letters
            for (const ItemMenu* i : semLetra) {
                EXPECT_FALSE(i->pai.isEmpty()) << "the bar's entries all have one: " << i->legenda.toStdString();
                for (QChar c : i->legenda)
                    if (c.unicode() < 128 && c.isLetterOrNumber())
                        EXPECT_TRUE(porMenu[i->pai].contains(c.toLower())) << i->legenda.toStdString() << ": " << c.toLatin1();
            }
        }
}

TEST(AtalhosMenu, IniciaisPrimeiroDepoisOutrasLetras)
{
    struct Caso {
        QStringList legendas;
        QStringList esperadas;
    };
    const Caso casos[] = {
        {{"Sair", "Salvar Como", "Sobre"}, {"&Sair", "Salvar &Como", "S&obre"}},
        // an initial later in the menu is kept for the item that has it
        {{"Saldo", "Sair", "Atualização"}, {"&Saldo", "Sa&ir", "&Atualização"}},
        {{"P&D", "Órgão Público"}, {"&P&&D", "Ó&rgão Público"}},
        {{"A", "a", "1"}, {"&A", "a", "&1"}},
    };
    for (const Caso& c : casos) {
        std::vector<ItemMenu> itens{item({}, QStringLiteral("Menu"))};
        for (const QString& l : c.legendas)
            itens.push_back(item(QStringLiteral("Menu"), l));
        const QHash<QString, QString> r = legendasComAtalho(itens);
        QStringList obtidas;
        for (size_t k = 1; k < itens.size(); ++k)
            obtidas << r.value(itens[k].id);
        EXPECT_EQ(obtidas, c.esperadas);
        EXPECT_EQ(r.value(QStringLiteral("Menu")), "&Menu");
    }
}

} // namespace
