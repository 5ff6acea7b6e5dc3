#pragma once
// A throwaway installation for one test: its own folders, and on
// PostgreSQL its own schemas, so tests never share state and can run in
// parallel. Data tests run once per engine.

#include "data/banco.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace krav::teste {

class AmbienteTeste {
public:
    explicit AmbienteTeste(Motor motor);
    ~AmbienteTeste();

    Motor motor() const { return motor_; }
    QString pasta() const { return dir_.path(); }
    QString pastaInstalacao() const;
    QString pastaEstacao() const;
    QString pastaDados() const;

    /// Opens (and makes current) the company database of `diretorio`.
    Banco& abreEmpresa(const QString& diretorio = QStringLiteral("EMPRESA"));
    /// A second, independent connection to a company's database.
    std::unique_ptr<Banco> outraConexao(const QString& diretorio = QStringLiteral("EMPRESA"));
    /// Environment for a child process that must see the same databases.
    QStringList ambienteFilho() const;

private:
    Motor motor_;
    QTemporaryDir dir_;
    QString prefixo_;
    QHash<QString, QByteArray> antigos_;
    void define(const char* nome, const QString& valor);
};

/// Fixture for tests that run on both engines.
class TesteMotores : public ::testing::TestWithParam<Motor> {
protected:
    TesteMotores();
    void SetUp() override;
    void TearDown() override;
    AmbienteTeste& amb() { return *amb_; }
    Banco& banco();

private:
    std::unique_ptr<AmbienteTeste> amb_;
};

std::string nomeMotor(const ::testing::TestParamInfo<Motor>& info);

/// Path of the helper program that plays a second station.
QString programaAuxiliar();

} // namespace krav::teste

#define KRAV_NOS_DOIS_MOTORES(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Motores, Suite, ::testing::Values(krav::Motor::SQLite, krav::Motor::PostgreSQL), \
                             krav::teste::nomeMotor)
