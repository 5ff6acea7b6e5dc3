/*
 * Finds a store's data directory from its number and opens the database there. The setting in
 * Lojas.ini is asked first, and the built-in layout answers only when the setting gives no text.
 */
#include "services/diretorios_lojas.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "data/sessao.h"

#include <QSettings>

namespace krav {

namespace {

QString diretorioPadrao(int loja, int fatModNf)
{
    // Two digits with a leading zero: store 7 gives "07", store 12 gives "12".
    const QString numero = QStringLiteral("%1").arg(loja, 2, 10, QLatin1Char('0'));
    if (fatModNf == 123)
        return QStringLiteral("Tirvel\\Wumol0") + QString::number(loja);
    if (fatModNf == 167)
        return QStringLiteral("TIRVEL\\SIPELU\\LOJA") + numero;
    if (loja == 0)
        return QStringLiteral("Tirvel\\Matriz");
    return QStringLiteral("Tirvel\\Loja") + numero;
}

} // namespace

QString DiretorioDaLoja(int loja, int fatModNf)
{
    QSettings ini(caminhos::junta(caminhos::instalacao(), QStringLiteral("Lojas.ini")), QSettings::IniFormat);
    // A key that is missing, empty or only blanks counts as not set and falls to the default.
    const QString dado = ini.value(QStringLiteral("Diretorios/%1").arg(loja)).toString().trimmed();
    return dado.isEmpty() ? diretorioPadrao(loja, fatModNf) : dado;
}

QString DiretorioDaEmpresa(const EntradaEmpresa& empresa) { return empresa.Diretorio.trimmed(); }

std::unique_ptr<Banco> abreBancoDaLoja(int loja, int fatModNf)
{
    return abreBancoDoDiretorio(DiretorioDaLoja(loja, fatModNf));
}

} // namespace krav
