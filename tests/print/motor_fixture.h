#pragma once
// An engine of its own for each test: folders in a temporary directory, a
// fixed clock and a viewer that only records what it was asked to open.

#include "print/motor_impressao.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace krav::teste {

/// The engine and its folders, for fixtures of any kind.
struct MotorTeste {
    MotorTeste()
    {
        amb.NomeFilialAtual = QStringLiteral("MATRIZ");
        amb.pastaEstacao = dir.filePath(QStringLiteral("estacao"));
        amb.pastaInstalacao = dir.filePath(QStringLiteral("instalacao"));
        amb.pastaClienteRemoto = dir.filePath(QStringLiteral("tsclient"));
        for (const QString& p : {amb.pastaEstacao, amb.pastaInstalacao, amb.pastaClienteRemoto})
            QDir().mkpath(p);
        motor.fonteAmbiente = [this] { return amb; };
        motor.relogio = [this] { return agora; };
        motor.abreVisualizador = [this](const QString& f) { visualizados << f; };
    }

    QString caminho(const QString& relativo) const { return dir.filePath(relativo); }

    static QByteArray le(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void grava(const QString& arquivo, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    AmbienteImpressao amb;
    QDateTime agora{QDate(2023, 11, 1), QTime(15, 27, 0)};
    QStringList visualizados;
    MotorImpressao motor;
};

class MotorFixture : public ::testing::Test, public MotorTeste {
protected:
    /// Every question of the test must be scripted here.
    DialogosRoteiro roteiro;
};

} // namespace krav::teste
