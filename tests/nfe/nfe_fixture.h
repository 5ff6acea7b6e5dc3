#pragma once
// A company with branch 1, its client 5 and invoices to hand to the NF-e
// manager, on both engines. The manager is the stand-in (tools/nfe_simulado)
// named by a "CfgNfe.ini" of its own folder (KRAV_NFE_CFG), in a folder
// whose name holds a blank; each test writes its scenario and reads the
// command lines the stand-in received.

#include "invoicing/fatura_fixture.h"

#include "invoicing/alteracao/exclusao_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/tela/movfatura_logica.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_estoque.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"

#include <QDir>
#include <QFile>

namespace krav::teste {

inline const QDate kHoje(2026, 3, 10);
inline const QString kChave44 = QStringLiteral("43260312345678000195550010000001191000001190");

/// A written file's bytes; "(ausente)" when there is none.
inline QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
}
/// A file as expected: the lines given with "\n", each ended by CR LF, in
/// single-byte Latin letters.
inline QByteArray arquivo(const char* linhas)
{
    return QString::fromUtf8(linhas).replace(u'\n', QStringLiteral("\r\n")).toLatin1();
}

/// An invoice header of branch 1 (invoicing, series "1", "SP"), `campos`
/// over those.
inline void gravaNota(int numero, int cliente, const QVariantMap& campos, int tipo = 1, const QDate& dia = kHoje)
{
    QVariantMap c{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente}, {"DT_ENTRADA", dia},
                  {"SISTEMA", "F"}, {"SERIE", "1"}, {"ESTADO", "SP"}};
    for (auto it = campos.begin(); it != campos.end(); ++it)
        c[it.key()] = it.value();
    gravaLinha("Notas", c);
}
/// An item of such a header.
inline void gravaItem(int numero, int tipo, int cliente, int n, const QVariantMap& campos, const QDate& dia = kHoje)
{
    QVariantMap c{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente}, {"DT_ENTRADA", dia},
                  {"Num_Item", n}};
    for (auto it = campos.begin(); it != campos.end(); ++it)
        c[it.key()] = it.value();
    gravaLinha("Notai", c);
}

class EmpresaNfe : public EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasNfe();
        registraTabelasGravacaoNota();
        registraTabelasEstoque();
        servicos_ = servicosGravacaoNota();
        contexto().UsuarioAtual = QStringLiteral("TESTE");
        for (const char* t : {"Sldpr", "Pdcps", "Pdcpi", "Obserfat", "ObsNotai", "NOTAI3", "Condicio", "Loteictb",
                              "NfeEnvio_nf", "HISTEST", "Natuoper", "Estproma", "Limitcod", "NfeCfg"})
            banco().garanteTabela(QString::fromLatin1(t));
        pastaGerenciador_ = amb().pasta() + QStringLiteral("/Gerenciador NFe");
        QDir().mkpath(pastaGerenciador_);
        ASSERT_TRUE(QFile::link(QStringLiteral(KRAV_NFE_SIMULADO), pastaGerenciador_ + QStringLiteral("/Nfe Gerenciador")));
        pastaCfg_ = amb().pasta() + QStringLiteral("/cfg nfe");
        QDir().mkpath(pastaCfg_);
        configuraGerenciador(pastaGerenciador_ + QStringLiteral("/"), QStringLiteral("Nfe Gerenciador"));
        registro_ = amb().pasta() + QStringLiteral("/chamadas.txt");
        cenario_ = amb().pasta() + QStringLiteral("/cenario.ini");
        qputenv("KRAV_NFE_CFG", pastaCfg_.toLocal8Bit());
        qputenv("KRAV_NFE_CENARIO", cenario_.toLocal8Bit());
        cenario(QString());
    }
    void TearDown() override
    {
        logica_.reset();
        servicosGravacaoNota() = servicos_;
        qunsetenv("KRAV_NFE_CFG");
        qunsetenv("KRAV_NFE_CENARIO");
        qunsetenv("KRAV_NFE_LIMITE");
        EmpresaFatura::TearDown();
    }

public:
    /// The scenario file: its sections as text, with the call log.
    void cenario(const QString& texto)
    {
        QFile f(cenario_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((texto + "\n[Registro]\nArquivo=" + registro_ + "\n").toUtf8());
        QFile::remove(registro_);
    }
    /// The command lines the stand-in received, arguments joined by "|".
    QStringList chamadas() const
    {
        QFile f(registro_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    /// "CfgNfe.ini" naming the manager's folder and program.
    void configuraGerenciador(const QString& caminho, const QString& nomeApp)
    {
        QFile ini(pastaCfg_ + QStringLiteral("/CfgNfe.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(("[AcessoNfe]\nCaminho=" + caminho + "\nNomeApp=" + nomeApp + "\n").toUtf8());
    }
    void configuraGerenciador() { configuraGerenciador(pastaGerenciador_ + QStringLiteral("/"), QStringLiteral("Nfe Gerenciador")); }
    /// No manager configured.
    void semGerenciador() { QFile::remove(pastaCfg_ + QStringLiteral("/CfgNfe.ini")); }

    static QVariantMap chave(int numero, int tipo = 1, const QDate& dia = kHoje)
    {
        return {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia}};
    }
    /// An invoicing document of client 5 with two items (CFOP 5102 unless
    /// `campos` says otherwise) and its extension row.
    static void documento(int numero, const QVariantMap& campos = {}, int tipo = 1, const QDate& dia = kHoje)
    {
        QVariantMap c = chave(numero, tipo, dia);
        c.insert({{"Nat_Oper", 5102}, {"SISTEMA", "F"}, {"SERIE", "1"}, {"Emitente", "P"}, {"VLR_NOTA", 120.0},
                  {"Est_Hist", 51}, {"ESTADO", "SP"}});
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        gravaLinha("Notas", c);
        QVariantMap e = chave(numero, tipo, dia);
        e.insert({{"ModeloNFe", "55"}, {"VersaoNfe", "4.00"}, {"FinalidadeNFe", 1}, {"ProtConsultaLoteNfe", "LOTE7"}});
        gravaLinha("NOTAS3", e);
        for (int item : {1, 2}) {
            QVariantMap r = chave(numero, tipo, dia);
            r.insert({{"Num_Item", item}, {"Parametro", item == 1 ? 51 : 50}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1},
                      {"ANO_MES", dia.toString("yyyyMM")}, {"QUANTIDADE", 2.0}, {"PRECO_UNIT", 30.0},
                      {"Nat_Oper", c.value("Nat_Oper")}});
            gravaLinha("Notai", r);
        }
    }
    /// The screen's logic on the list standing on a document.
    MovFaturaLogica& lista(int numero, int tipo = 1, const QDate& dia = kHoje)
    {
        Table& notas = DMMovPed().TNotas;
        if (!notas.Active())
            notas.Open();
        else
            notas.Refresh();
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA", {1, numero, tipo, 5, dia}));
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        logica_->temPermissao = [](const QString&, bool) { return true; };
        logica_->autorizaSenha = [](int) { return true; };
        logica_->hoje = [] { return kHoje; };
        logica_->EmiteBoletosAposNfe = false;
        return *logica_;
    }
    /// A value of a stored header.
    QVariant nota(int numero, int tipo, const char* campo, const QDate& dia = kHoje)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Notas WHERE Filial = 1 AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                              "Cod_Clifor = 5 AND DT_ENTRADA = ?")
                                   .arg(QLatin1String(campo)),
                               {numero, tipo, banco().paraMotor(dia, TipoCampo::Date)});
    }
    int conta(const QString& sql, const QVariantList& valores = {}) { return banco().escalar(sql, valores).toInt(); }
    void sql(const QString& comando, const QVariantList& valores = {}) { banco().executa(comando, valores); }
    /// The audit texts written this month, in order.
    QStringList auditoria()
    {
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        QStringList r;
        try {
            QSqlQuery q = banco().executa(QStringLiteral("SELECT Log FROM %1 ORDER BY AutoInc").arg(tabela));
            while (q.next())
                r << q.value(0).toString();
        } catch (const ErroBanco&) {
        }
        return r;
    }

    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    ServicosGravacaoNota servicos_;
    QString pastaGerenciador_, pastaCfg_, registro_, cenario_;
};

} // namespace krav::teste
