/*
 * Checks how the folder functions turn environment settings and Windows-style relative paths into
 * paths on disk. The tests share a fixture that clears the four KRAV_ variables beforehand, so
 * that defaults apply, and restores them afterwards. Settings and the current folder belong to the
 * whole process, so whatever a test changes must be put back. The lookup test works on real files
 * in a temporary folder, while the others compare path strings.
 */
#include "core/caminhos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace krav;

// Sets or clears the folder settings for one test and puts them back after.
class AmbienteCaminhos : public ::testing::Test {
protected:
    // antes_ is matched to this list by position, so SetUp and TearDown must walk it in the same
    // order. A setting left out here would leak from the caller's environment into the tests.
    static constexpr const char* Nomes[] = {"KRAV_INSTALACAO", "KRAV_ESTACAO", "KRAV_DADOS",
                                            "KRAV_CLIENTE_REMOTO"};
    void SetUp() override
    {
        for (const char* nome : Nomes) {
            antes_.append(qgetenv(nome));
            qunsetenv(nome);
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < antes_.size(); ++i) {
            // A variable that was unset was saved as an empty array, so it is removed again rather
            // than set to an empty string.
            if (antes_.at(i).isEmpty())
                qunsetenv(Nomes[i]);
            else
                qputenv(Nomes[i], antes_.at(i));
        }
    }
    static void cria(const QString& caminho)
    {
        // Opening a QFile for writing creates the file but not its parent folders, so these must
        // exist first.
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        // ASSERT_TRUE needs a function that returns void, so cria cannot hand back the path.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QList<QByteArray> antes_;
};

TEST_F(AmbienteCaminhos, PastasPadraoESettings)
{
    const QString casa = QDir::homePath();
    EXPECT_EQ(caminhos::instalacao(), casa + "/.local/share/krav");
    EXPECT_EQ(caminhos::estacao(), casa + "/.config/krav");
    EXPECT_EQ(caminhos::dados(), casa + "/.local/share/krav");
    EXPECT_EQ(caminhos::clienteRemoto(), QString());

    // The trailing slash is dropped, so callers can append "/name" without doubling it.
    qputenv("KRAV_INSTALACAO", "/srv/krav/");
    EXPECT_EQ(caminhos::instalacao(), "/srv/krav");
    EXPECT_EQ(caminhos::dados(), "/srv/krav");  // follows the installation
    qputenv("KRAV_DADOS", "/dados");
    qputenv("KRAV_ESTACAO", "/estacao");
    qputenv("KRAV_CLIENTE_REMOTO", "/mnt/cliente");
    // An explicit KRAV_DADOS wins over the installation folder that was used until now.
    EXPECT_EQ(caminhos::dados(), "/dados");
    EXPECT_EQ(caminhos::estacao(), "/estacao");
    EXPECT_EQ(caminhos::clienteRemoto(), "/mnt/cliente");
}

// The station folder must not follow the folder the program was started
// from: a bare name is a station of the installation.
TEST_F(AmbienteCaminhos, EstacaoPorNomeFicaSobAInstalacao)
{
    qputenv("KRAV_INSTALACAO", "/srv/krav");
    const struct {
        const char* valor;
        const char* esperado;
    } casos[] = {
        {"CAIXA2", "/srv/krav/estacoes/CAIXA2"},
        {"loja1/caixa", "/srv/krav/estacoes/loja1/caixa"},
        {"./balcao/", "/srv/krav/estacoes/balcao"},
        {"/var/lib/krav/caixa", "/var/lib/krav/caixa"},
        {"/var/lib/krav/caixa/", "/var/lib/krav/caixa"},
    };
    const QString antes = QDir::currentPath();
    QTemporaryDir outra;
    // The second pass starts from another folder; a station resolved against the current folder
    // would give a different path there.
    for (const QString& pasta : {antes, outra.path()}) {
        ASSERT_TRUE(QDir::setCurrent(pasta));
        for (const auto& c : casos) {
            qputenv("KRAV_ESTACAO", c.valor);
            EXPECT_EQ(caminhos::estacao(), c.esperado) << c.valor << " em " << pasta.toStdString();
        }
    }
    // Going back before outra is destroyed keeps the process from being left in a deleted folder.
    QDir::setCurrent(antes);
}

TEST_F(AmbienteCaminhos, PastaEmpresaFicaSobARaizDosDados)
{
    qputenv("KRAV_DADOS", "/dados");
    // Backslashes count as separators, and a drive letter or leading slash is dropped. A ".." is
    // skipped instead of climbing, so "TIRVEL/../../x" stays below the data root as TIRVEL/x.
    const struct {
        const char* diretorio;
        const char* esperado;
    } casos[] = {
        {"TIRVEL\\MATRIZ", "/dados/TIRVEL/MATRIZ"},
        {"C:\\TIRVEL\\LOJA1\\", "/dados/TIRVEL/LOJA1"},
        {"\\TIRVEL\\LOJA2", "/dados/TIRVEL/LOJA2"},
        {"..\\..\\etc", "/dados/etc"},
        {"TIRVEL/../../x", "/dados/TIRVEL/x"},
        {"", "/dados"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(caminhos::pastaEmpresa(c.diretorio), c.esperado) << c.diretorio;
}

TEST_F(AmbienteCaminhos, AchaSemCaixa)
{
    QTemporaryDir tmp;
    const QString raiz = tmp.path();
    cria(raiz + "/Login.ini");
    cria(raiz + "/ini/uCadCliFor.INI");
    // These two names differ only in case, so the test needs a case-sensitive file system to hold
    // both files.
    cria(raiz + "/fs300.txt");
    cria(raiz + "/FS300.TXT");

    EXPECT_EQ(caminhos::achaSemCaixa(raiz, "LOGIN.INI"), raiz + "/Login.ini");
    EXPECT_EQ(caminhos::achaSemCaixa(raiz, "INI\\ucadclifor.ini"), raiz + "/ini/uCadCliFor.INI");
    EXPECT_EQ(caminhos::achaSemCaixa(raiz, "FS300.TXT"), raiz + "/FS300.TXT");  // exact wins
    EXPECT_EQ(caminhos::achaSemCaixa(raiz, "Servidor.txt"), QString());
    // Followed literally, this path leaves raiz and comes back to a file that exists, so the empty
    // result shows that ".." itself is refused.
    EXPECT_EQ(caminhos::achaSemCaixa(raiz, "..\\" + QFileInfo(raiz).fileName() + "\\Login.ini"),
              QString());
    EXPECT_TRUE(caminhos::existeSemCaixa(raiz, "login.ini"));

    // A new file goes into the folder as it is spelled on disk.
    EXPECT_EQ(caminhos::resolveSemCaixa(raiz, "INI\\Novo.ini"), raiz + "/ini/Novo.ini");
    // Nothing on disk matches RelCfg, so the requested spelling is kept.
    EXPECT_EQ(caminhos::resolveSemCaixa(raiz, "RelCfg\\a.rel"), raiz + "/RelCfg/a.rel");
    // An existing file comes back in its disk spelling, so writing to the result does not create a
    // second file differing only in case.
    EXPECT_EQ(caminhos::resolveSemCaixa(raiz, "login.INI"), raiz + "/Login.ini");
}

} // namespace
