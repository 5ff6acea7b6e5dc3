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

// Expected pages of text listings.

using Textos = std::initializer_list<std::pair<int, QString>>;

/// A row of `largura` columns with texts at their columns, later ones over
/// earlier ones; an empty row is one blank.
inline QByteArray linha(int largura, Textos textos)
{
    if (textos.size() == 0)
        return " \r\n";
    QByteArray l(largura, ' ');
    for (const auto& [coluna, texto] : textos) {
        const QByteArray t = texto.toLatin1().left(largura - coluna + 1);
        l.replace(coluna - 1, t.size(), t);
    }
    return l + "\r\n";
}

inline QByteArray tracos(int largura) { return QByteArray(largura, '-') + "\r\n"; }

/// The engine's page header of a listing `largura` wide.
inline QByteArray topo(int largura, const QString& titulo, int pagina)
{
    const int d = largura - 15;
    return QByteArray("\x0F\x1B\x32") + linha(largura, {{1, "FATURAMENTO:MATRIZ"}, {d, "DATA.:01/11/2023"}})
           + linha(largura, {{1, "SISTEMA: TIRVEL INFORMATICA LTDA"}, {d, "HORA.:  15:27:00"}})
           + linha(largura, {{1, titulo}, {d, QString::asprintf("PAG..:%010d", pagina)}}) + tracos(largura);
}

/// Blank rows from the row after `usadas` to the page's end.
inline QByteArray completa(int usadas, int linhasPorPagina)
{
    QByteArray r;
    for (int i = usadas + 1; i <= linhasPorPagina; ++i)
        r += " \r\n";
    return r;
}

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
