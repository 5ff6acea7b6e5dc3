// Stand-in NF-e manager for this machine. It takes the manager's command
// lines ("<operation> <alias> <values...>"), checks their values, and writes
// into the company's send table (`NfeEnvio_nf`) what the real manager would
// after talking to the tax authority, as a scenario file says.
//
// The company is the database named by KRAV_ALIAS_EMPRESA (a SQLite file or
// a PostgreSQL schema, on the engine of KRAV_BANCO), which the program puts
// in the environment of what it starts. The scenario is the ini file named
// by KRAV_NFE_CENARIO:
//
//   [Envio]
//   Chave=NFe4319...       key written by "Nfe_Exec" (default: "NFe" and
//                          44 digits made from the document)
//   Protocolo=143190000012 authorisation protocol (default: 15 digits)
//   Status=Autorizada      status text (default "Autorizada")
//   Tipos=1,2              document types to write a row for (default: the
//                          type given), so one invoice can get two rows
//   [Registro]
//   Arquivo=/tmp/chamadas  each call's arguments are appended there, one
//                          line, joined by "|"
//
// Operations and their values (after the alias):
//   Nfe_Exec            Filial DT_ENTRADA Nat_Oper Tipo_Nota Num_Nota =Cod_Clifor
//                       -> the document's send rows are written anew
//   Nfe_Canc            Filial DT_ENTRADA Nat_Oper Tipo_Nota Num_Nota
//                       -> the rows get Status "Cancelada"
//   Nfe_Cons, Nfe_ImpDanfe, Nfe_EnvEmailDanfe, Nfe_ConsAutUsoNfe: the five
//   values; Nfe_ImpArqXml3102: six (the third empty); Nfe_CCe: two;
//   Nfe_InutilizarCompleto: six; Nfe_Run: none. These only register.
// Exit codes: 0 done, 2 a command line it does not accept, 3 no company or
// a database error.

#include "data/banco.h"
#include "data/modulos/dm_movped.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSettings>
#include <cstdio>
#include <map>

using namespace krav;

namespace {

int falha(int codigo, const QString& texto)
{
    std::fprintf(stderr, "nfe_simulado: %s\n", qPrintable(texto));
    return codigo;
}

void registra(const QSettings& cenario, const QStringList& argumentos)
{
    const QString arquivo = cenario.value(QStringLiteral("Registro/Arquivo")).toString();
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(argumentos.join(QLatin1Char('|')).toUtf8() + '\n');
}

std::unique_ptr<Banco> abreEmpresa()
{
    const QString local = qEnvironmentVariable("KRAV_ALIAS_EMPRESA");
    if (local.isEmpty())
        throw ErroBanco(QStringLiteral("KRAV_ALIAS_EMPRESA não definido"));
    auto b = motorDoAmbiente() == Motor::PostgreSQL ? Banco::abrePostgres(ConfigPostgres::doAmbiente(), local)
                                                    : Banco::abreSQLite(local);
    registraTabelasMovPed();
    b->garanteTabela(QStringLiteral("NfeEnvio_nf"));
    return b;
}

struct Documento {
    int filial = 0, tipo = 0, numero = 0, cliente = 0;
    QDate entrada;
};

bool leDocumento(const QStringList& v, Documento& d)
{
    bool ok[4] = {};
    d.filial = v.value(0).toInt(&ok[0]);
    d.entrada = QDate::fromString(v.value(1), QStringLiteral("dd/MM/yyyy"));
    d.tipo = v.value(3).toInt(&ok[1]);
    d.numero = v.value(4).toInt(&ok[2]);
    d.cliente = 0;
    ok[3] = true;
    if (v.size() > 5) {
        const QString cli = v.value(5);
        d.cliente = cli.mid(1).toInt(&ok[3]);
        ok[3] = ok[3] && cli.startsWith(QLatin1Char('='));
    }
    return ok[0] && ok[1] && ok[2] && ok[3] && d.entrada.isValid();
}

QString chavePadrao(const Documento& d)
{
    const QString digitos = QString::number(d.filial).rightJustified(4, QLatin1Char('0'))
        + d.entrada.toString(QStringLiteral("yyyyMMdd")) + QString::number(d.numero).rightJustified(10, QLatin1Char('0'))
        + QString::number(d.tipo).rightJustified(2, QLatin1Char('0'))
        + QString::number(d.cliente).rightJustified(10, QLatin1Char('0'));
    return QStringLiteral("NFe") + digitos.leftJustified(44, QLatin1Char('0'));
}

void gera(Banco& b, const QSettings& cenario, const Documento& d)
{
    QList<int> tipos;
    for (const QString& t : cenario.value(QStringLiteral("Envio/Tipos")).toStringList())
        if (!t.trimmed().isEmpty())
            tipos << t.toInt();
    if (tipos.isEmpty())
        tipos << d.tipo;
    const QString chave = cenario.value(QStringLiteral("Envio/Chave"), chavePadrao(d)).toString();
    const QString protocolo = cenario.value(QStringLiteral("Envio/Protocolo"), QStringLiteral("143240000000001")).toString();
    const QString status = cenario.value(QStringLiteral("Envio/Status"), QStringLiteral("Autorizada")).toString();
    Transacao t(b);
    for (int tipo : tipos) {
        const QVariantList chaveLinha{d.filial, d.numero, tipo, d.cliente, d.entrada};
        b.executa(QStringLiteral("DELETE FROM NfeEnvio_nf WHERE Filial = ? AND Num_nota = ? AND Tipo_nota = ? "
                                 "AND Cod_clifor = ? AND Dt_entrada = ?"),
                  chaveLinha);
        b.executa(QStringLiteral("INSERT INTO NfeEnvio_nf (Filial, Num_nota, Tipo_nota, Cod_clifor, Dt_entrada, "
                                 "Chave_nfe, Protocolo_autorizauso, Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  chaveLinha + QVariantList{chave, protocolo, status});
    }
    t.confirma();
}

void cancela(Banco& b, const Documento& d)
{
    b.executa(QStringLiteral("UPDATE NfeEnvio_nf SET Status = ? WHERE Filial = ? AND Dt_entrada = ? AND Tipo_nota = ? "
                             "AND Num_nota = ?"),
              {QStringLiteral("Cancelada"), d.filial, d.entrada, d.tipo, d.numero});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    const QSettings cenario(qEnvironmentVariable("KRAV_NFE_CENARIO"), QSettings::IniFormat);
    registra(cenario, a);
    if (a.size() < 2)
        return falha(2, QStringLiteral("uso: nfe_simulado <operação> <alias> [valores...]"));
    const QString operacao = a[0];
    const QStringList valores = a.mid(2);
    static const std::map<QString, int> quantos{
        {QStringLiteral("Nfe_Exec"), 6},          {QStringLiteral("Nfe_Cons"), 5},
        {QStringLiteral("Nfe_Canc"), 5},          {QStringLiteral("Nfe_ImpDanfe"), 5},
        {QStringLiteral("Nfe_EnvEmailDanfe"), 5}, {QStringLiteral("Nfe_ConsAutUsoNfe"), 5},
        {QStringLiteral("Nfe_ImpArqXml3102"), 6}, {QStringLiteral("Nfe_CCe"), 2},
        {QStringLiteral("Nfe_InutilizarCompleto"), 6}, {QStringLiteral("Nfe_Run"), 0},
    };
    const auto it = quantos.find(operacao);
    if (it == quantos.end())
        return falha(2, QStringLiteral("operação desconhecida: %1").arg(operacao));
    if (valores.size() != it->second)
        return falha(2, QStringLiteral("%1 espera %2 valores, recebeu %3").arg(operacao).arg(it->second).arg(valores.size()));
    if (operacao != QLatin1String("Nfe_Exec") && operacao != QLatin1String("Nfe_Canc"))
        return 0;
    Documento d;
    if (!leDocumento(valores, d))
        return falha(2, QStringLiteral("documento inválido: %1").arg(valores.join(QLatin1Char(' '))));
    try {
        auto b = abreEmpresa();
        if (operacao == QLatin1String("Nfe_Exec"))
            gera(*b, cenario, d);
        else
            cancela(*b, d);
    } catch (const ErroBanco& e) {
        return falha(3, e.mensagem());
    }
    return 0;
}
