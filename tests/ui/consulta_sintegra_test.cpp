/*
 * Runs state codes through the consultation with the address opener swapped for one that records,
 * then checks what was opened.
 */
#include "ui/cadastro_base.h"
#include "ui/consulta_sintegra.h"

#include <QList>
#include <gtest/gtest.h>

using namespace krav;

TEST(ConsultaSintegra, SoASiglaExataComEnderecoAbre)
{
    qputenv("KRAV_SINTEGRA_RS", "https://sintegra.rs.exemplo/consulta");
    qunsetenv("KRAV_SINTEGRA_SC");
    QList<QUrl> abertos;
    const AbridorEndereco antes = defineAbridorEndereco([&](const QUrl& u) { abertos << u; });
    // Only "RS" opens: "rs" differs in case and "SC" has its variable unset.
    for (const char* uf : {"rs", "", "XX", "SC", "RS"})
        AbreConsultaSintegra(QString::fromLatin1(uf));
    // The lambda refers to the local list, so it must not outlive this test.
    defineAbridorEndereco(antes);
    qunsetenv("KRAV_SINTEGRA_RS");
    EXPECT_EQ(abertos, QList<QUrl>{QUrl("https://sintegra.rs.exemplo/consulta")});
    EXPECT_EQ(ufsSintegra().size(), 27);
}
