// The menu strips' Alt letters: every shown item has one, none twice in
// one menu, word initials first, captions otherwise as the tables hold them.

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

TEST(AtalhosMenu, TodoItemDasTabelasTemLetraSemRepetirNoMesmoMenu)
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
            QHash<QString, QHash<QChar, QStringList>> porMenu;
            QStringList semLetra;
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
                if (c.isNull())
                    semLetra << i.id;
                else
                    porMenu[i.pai][c] << i.legenda;
            }
            // every shown item is reached by a letter, not the arrows alone
            EXPECT_EQ(semLetra, QStringList());
            // a letter is shared only in a menu whose captions have fewer
            // letters than it has items, and only by items whose every
            // letter another item holds
            for (auto menu = porMenu.cbegin(); menu != porMenu.cend(); ++menu) {
                qsizetype itens = 0;
                for (const QStringList& donos : menu.value())
                    itens += donos.size();
                for (auto letra = menu.value().cbegin(); letra != menu.value().cend(); ++letra) {
                    if (letra.value().size() == 1)
                        continue;
                    EXPECT_GT(itens, menu.value().size()) << menu.key().toStdString();
                    for (const QString& legenda : letra.value())
                        for (QChar c : legenda)
                            if (c.unicode() < 128 && c.isLetterOrNumber())
                                EXPECT_TRUE(menu.value().contains(c.toLower()))
                                    << menu.key().toStdString() << ": " << legenda.toStdString() << " shares "
                                    << QString(letra.key()).toStdString() << " with " << c.toLatin1() << " free";
                }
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
        // more items than letters: the one left shares its letter
        {{"A", "a", "1"}, {"&A", "&a", "&1"}},
        {{"Ab", "Ba", "AB"}, {"&Ab", "&Ba", "&AB"}},
        // an item whose letters others took gets one of them, the other
        // moving on to a letter of its own
        {{"Ca", "Ta", "CT"}, {"C&a", "&Ta", "&CT"}},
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
