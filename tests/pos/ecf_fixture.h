/*
 * Runs each test against a private directory tree, with the station variables pointing into it and
 * a simulated printer in place of the libraries. SetUp saves the old variables, sets the new ones,
 * resets the context and only then builds the printer on the station folder. TearDown works
 * backwards: the printer is uninstalled first, then the variables are put back, and the context is
 * reset once more.
 */
#pragma once
// A station of its own for each test: temporary station and TEF folders, an
// empty working context and the simulated printer installed as the
// station's libraries.

#include "core/contexto.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/impressora_simulada.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace krav::teste {

class EstacaoEcf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // qgetenv gives a null QByteArray for an unset variable. TearDown needs that difference
        // from an empty value to decide between qunsetenv and qputenv.
        for (const char* v : {"KRAV_ESTACAO", "KRAV_INSTALACAO", "KRAV_TEF", "KRAV_ECF_SIMULADA"})
            antigos_.append({v, qgetenv(v)});
        QDir(dir_.path()).mkpath(QStringLiteral("estacao"));
        QDir(dir_.path()).mkpath(QStringLiteral("instalacao"));
        qputenv("KRAV_ESTACAO", estacao().toLocal8Bit());
        qputenv("KRAV_INSTALACAO", (dir_.path() + QStringLiteral("/instalacao")).toLocal8Bit());
        qputenv("KRAV_TEF", (dir_.path() + QStringLiteral("/tef")).toLocal8Bit());
        qunsetenv("KRAV_ECF_SIMULADA");
        reiniciaContexto();
        auto sim = std::make_unique<ImpressoraSimulada>(estacao());
        // Taken before the move, which leaves the unique_ptr null. The fixture does not own the
        // printer through sim_.
        sim_ = sim.get();
        instalaBibliotecasEcf(std::move(sim));
    }
    void TearDown() override
    {
        instalaBibliotecasEcf(nullptr);
        for (const auto& [nome, valor] : antigos_) {
            if (valor.isNull())
                qunsetenv(nome);
            else
                qputenv(nome, valor);
        }
        reiniciaContexto();
    }

    QString estacao() const { return dir_.path() + QStringLiteral("/estacao"); }
    QString pasta() const { return dir_.path(); }
    void marcador(const QString& nome, const QByteArray& conteudo = {})
    {
        QFile f(estacao() + QLatin1Char('/') + nome);
        // A fatal assertion leaves only marcador(); the calling test goes on without the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    void usa(const QString& modelo, const QString& porta = QStringLiteral("1"))
    {
        contexto().ModeloEcf = modelo;
        contexto().PortaEcf = porta;
    }
    ImpressoraSimulada& sim() { return *sim_; }

private:
    QTemporaryDir dir_;
    QList<QPair<const char*, QByteArray>> antigos_;
    ImpressoraSimulada* sim_ = nullptr;
};

} // namespace krav::teste
