/*
 * Loads the station's card-payment settings from TEF.Ini into one shared record, and turns a
 * manager's name into the folders and program used to talk to it. LeConfiguracaoTEF() fills the
 * record that ConfiguracaoTef() hands out by reference, so callers see each other's changes and
 * have to load it before relying on it. pastasGerenciador() takes the name as an argument and does
 * not look at that record.
 */
#include "pos/tef_configuracao.h"

#include "services/auxiliares.h"

#include "core/caminhos.h"
#include "core/dialogos.h"

#include <QFile>

namespace krav {

TTEF& ConfiguracaoTef()
{
    static TTEF t;
    return t;
}

QString raizTef()
{
    const QString r = qEnvironmentVariable("KRAV_TEF");
    return r.isEmpty() ? caminhos::junta(caminhos::instalacao(), QStringLiteral("tef")) : r;
}

PastasGerenciador pastasGerenciador(const QString& gerenciador)
{
    const QString raiz = raizTef();
    auto pasta = [&](const QString& rel) { return caminhos::resolveSemCaixa(raiz, rel); };
    if (gerenciador == QLatin1String("GP1"))
        return {pasta(QStringLiteral("TEF_DIAL/REQ")), pasta(QStringLiteral("TEF_DIAL/RESP")),
                pasta(QStringLiteral("tef_dial/tef_dial"))};
    if (gerenciador == QLatin1String("GP2"))
        return {pasta(QStringLiteral("TEF_DISC/REQ")), pasta(QStringLiteral("TEF_DISC/RESP")),
                pasta(QStringLiteral("tef_disc/tef_disc"))};
    // Any name other than GP1 and GP2, an empty one included, ends up here.
    const QString estacao = caminhos::estacao();
    return {estacao, estacao, QString()};
}


void LeConfiguracaoTEF()
{
    TTEF& t = ConfiguracaoTef();
    // Starting from defaults keeps a second load from inheriting old flags, and leaves Ativo false
    // when no file is found.
    t = TTEF();
    QString arquivo = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("TEF.Ini"));
    if (arquivo.isEmpty())
        arquivo = caminhos::achaSemCaixa(caminhos::instalacao(), QStringLiteral("TEF.Ini"));
    if (arquivo.isEmpty())
        return;
    auto chave = [&](const char* nome) {
        // Keys and sections without regard to case: "TEF.Ini" is written by
        // hand at the sites.
        return LeStringIni(arquivo, QStringLiteral("GERENCIADOR"), QLatin1String(nome)).toUpper() == QLatin1String("TRUE");
    };
    t.GP1 = chave("GP1");
    t.GP2 = chave("GP2");
    t.GP3 = chave("GP3");
    t.QtdGerenciadores = int(t.GP1) + int(t.GP2) + int(t.GP3);
    if (t.QtdGerenciadores > 0) {
        t.Ativo = true;
        t.Gerenciador = QStringLiteral("GP3");
    } else {
        t.Ativo = false;
        dialogos().mostra(QStringLiteral("Nunhum gerenciador padrão está configurado"));
    }
}

} // namespace krav
