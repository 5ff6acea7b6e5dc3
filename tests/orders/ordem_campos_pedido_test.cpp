/*
 * Checks a full round trip of the tab-order editor, once for the order header's fields and once
 * for the items'. A scripted handler stands in for the user while the dialog is open: the first
 * run saves a changed order, the second restores the defaults. Both runs share one temporary
 * directory, so the second starts from the file the first wrote. The checks then cover the order
 * in memory, the file on disk and a freshly built order.
 */
#include "orders/configuracao_pedidos.h"
#include "support/dialogos_roteiro.h"
#include "ui/TfoConfigOrdemCampos.h"
#include "ui/ordem_tabulacao.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

// The order header's and items' tab orders through the editor the invoice
// shares: the stop moved first takes every field out of the walk and is
// written to the area's file; "Restaurar" removes it and the next opening
// starts from the defaults.
TEST(OrdemCamposPedido, ParadaPrimeiroGravadaERestaurada)
{
    QTemporaryDir ini;
    for (OrdemTabulacao ordem : {OrdemCamposCabecalhoPedido(), OrdemCamposItensPedido()}) {
        SCOPED_TRACE(ordem.nomeArquivo().toStdString());
        // Kept before the editor changes this copy's lines, for the comparison at the end.
        const QStringList padrao = ordem.linhas;
        {
            DialogosRoteiro r;
            r.dialogo(QStringLiteral("TfoConfigOrdemCampos"), [](QDialog& d) {
                auto& e = static_cast<TfoConfigOrdemCampos&>(d);
                const int parada = e.rotulos().indexOf(OrdemTabulacao::PararAqui);
                EXPECT_GT(parada, 0);
                e.ListBox1->setCurrentRow(parada);
                for (int i = 0; i < parada + 1; ++i) // once more at the top: nothing happens
                    e.BtnNivelAcimaClick();
                e.BtnSalvar->click();
                return e.result();
            });
            EXPECT_TRUE(ConfiguraOrdemTabulacao(ordem, ini.path()));
        }
        EXPECT_TRUE(ordem.linhas.first().startsWith(OrdemTabulacao::PararAqui));
        for (const OrdemTabulacao::Posicao& p : ordem.posicoes())
            EXPECT_FALSE(p.paraComTab) << p.controle.toStdString();
        const QString arquivo = ini.path() + QLatin1Char('/') + ordem.nomeArquivo();
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Opened without text mode, so the CRLF is compared as stored on every platform.
        EXPECT_TRUE(f.readAll().startsWith("Parar Aqui...;Parar Aqui...\r\n"));
        // Closed before the restore, since Windows can refuse to delete an open file.
        f.close();
        {
            DialogosRoteiro r;
            r.dialogo(QStringLiteral("TfoConfigOrdemCampos"), [](QDialog& d) {
                static_cast<TfoConfigOrdemCampos&>(d).BtnRestaurar->click();
                return d.result();
            });
            r.mensagem(Casa::contem("foi definida conforme o original"), Botao::Ok);
            EXPECT_FALSE(ConfiguraOrdemTabulacao(ordem, ini.path()));
        }
        EXPECT_FALSE(QFile::exists(arquivo));
        // The loop variable was edited above, so a new order is built, with its file name telling
        // which of the two to build.
        OrdemTabulacao nova = ordem.nomeArquivo() == OrdemCamposCabecalhoPedido().nomeArquivo() ? OrdemCamposCabecalhoPedido()
                                                                                               : OrdemCamposItensPedido();
        EXPECT_FALSE(nova.carrega(ini.path()));
        EXPECT_EQ(nova.linhas, padrao);
    }
}
