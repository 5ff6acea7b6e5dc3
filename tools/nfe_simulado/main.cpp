// Stand-in NF-e manager for this machine. It takes the manager's command
// lines ("<operation> <alias> <values...>"), checks their values, and writes
// into the company's tables what the real manager would after talking to
// the tax authority, as a scenario file says: its send table
// (`NfeEnvio_nf`), the document header's key and protocol (`Notas`), the
// extension's cancel protocol (`NOTAS3`) and imported items (`Notai`).
//
// The company is the database named by KRAV_ALIAS_EMPRESA (a SQLite file or
// a PostgreSQL schema, on the engine of KRAV_BANCO), which the program puts
// in the environment of what it starts. The scenario is the ini file named
// by KRAV_NFE_CENARIO:
//
//   [Envio]                "Nfe_Exec"
//   Chave=NFe4319...       key (default: "NFe" and 44 digits made from the
//                          document)
//   Protocolo=143190000012 authorisation protocol (default: 15 digits;
//                          empty: sent but not authorised; "Denegada")
//   Status=Autorizada      status text (default "Autorizada")
//   Tipos=1,2              document types to write a row for (default: the
//                          type given), so one invoice can get two rows
//   Notas=1                also write key and protocol into the headers
//                          (default 1; 0 leaves them to a synchronisation)
//   [Autorizacao]          "Nfe_ConsAutUsoNfe"
//   Protocolo=1432...      protocol written into the document's send rows
//                          and headers (default: none, nothing changes)
//   [Cancelamento]         "Nfe_Canc"
//   Resultado=Cancelada    "Cancelada" (default): send rows get Status
//                          "Cancelada", headers the protocol "Cancelada",
//                          the extension `ProtocoloCancNFE`; anything
//                          else: nothing changes
//   Protocolo=1352...      the cancel protocol (default: 15 digits)
//   [Inutilizacao]         "Nfe_InutilizarCompleto"
//   Resultado=Inutil.      "Inutil." (default): a send row of the number,
//                          date and client with Status "Inutil." (branch
//                          of the client's registry row); anything else:
//                          nothing written
//   [Importacao]           "Nfe_ImpArqXml3102"
//   Itens=3                items added to the document (default 0)
//   [Saida]
//   Espera=60              seconds to hang before doing anything
//   Codigo=5               exit code after doing the work (default 0)
//   [Registro]
//   Arquivo=/tmp/chamadas  each call's arguments are appended there, one
//                          line, joined by "|"
//
// Operations and their values (after the alias):
//   Nfe_Exec            Filial DT_ENTRADA Nat_Oper Tipo_Nota Num_Nota =Cod_Clifor
//   Nfe_Cons, Nfe_Canc, Nfe_ImpDanfe, Nfe_EnvEmailDanfe, Nfe_ConsAutUsoNfe:
//                       Filial DT_ENTRADA Nat_Oper Tipo_Nota Num_Nota
//   Nfe_ImpArqXml3102   Filial DT_ENTRADA (empty) Tipo_Nota Num_Nota Cod_Clifor
//   Nfe_CCe             Filial ChaveAcesso
//   Nfe_InutilizarCompleto  number date series model client justification
//   Nfe_Run             none
// Nfe_Cons, Nfe_ImpDanfe, Nfe_EnvEmailDanfe, Nfe_CCe and Nfe_Run only
// register. Exit codes: 0 done (or [Saida] Codigo), 2 a command line it
// does not accept, 3 no company or a database error.

#include "data/banco.h"
#include "data/modulos/dm_movped.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSettings>
#include <QThread>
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
    for (const char* t : {"NfeEnvio_nf", "Notas", "NOTAS3", "Notai", "Clifor"})
        b->garanteTabela(QString::fromLatin1(t));
    return b;
}

struct Documento {
    int filial = 0, natOper = 0, tipo = 0, numero = 0, cliente = 0;
    QDate entrada;
};

QDate data(const QString& texto) { return QDate::fromString(texto, QStringLiteral("dd/MM/yyyy")); }

/// The five document values, and "=Cod_Clifor" for Nfe_Exec.
bool leDocumento(const QStringList& v, Documento& d)
{
    bool ok[5] = {};
    d.filial = v.value(0).toInt(&ok[0]);
    d.entrada = data(v.value(1));
    d.natOper = v.value(2).toInt(&ok[1]);
    d.tipo = v.value(3).toInt(&ok[2]);
    d.numero = v.value(4).toInt(&ok[3]);
    ok[4] = true;
    if (v.size() > 5) {
        const QString cli = v.value(5);
        d.cliente = cli.mid(1).toInt(&ok[4]);
        ok[4] = ok[4] && cli.startsWith(QLatin1Char('='));
    }
    return ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && d.entrada.isValid();
}

/// Nfe_ImpArqXml3102: Filial DT_ENTRADA "" Tipo_Nota Num_Nota Cod_Clifor.
bool leImportacao(const QStringList& v, Documento& d)
{
    bool ok[4] = {};
    d.filial = v.value(0).toInt(&ok[0]);
    d.entrada = data(v.value(1));
    d.tipo = v.value(3).toInt(&ok[1]);
    d.numero = v.value(4).toInt(&ok[2]);
    d.cliente = v.value(5).toInt(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3] && d.entrada.isValid() && v.value(2).isEmpty();
}

QString chavePadrao(const Documento& d)
{
    const QString digitos = QString::number(d.filial).rightJustified(4, QLatin1Char('0'))
        + d.entrada.toString(QStringLiteral("yyyyMMdd")) + QString::number(d.numero).rightJustified(10, QLatin1Char('0'))
        + QString::number(d.tipo).rightJustified(2, QLatin1Char('0'))
        + QString::number(d.cliente).rightJustified(10, QLatin1Char('0'));
    return QStringLiteral("NFe") + digitos.leftJustified(44, QLatin1Char('0'));
}

QVariant textoOuNulo(const QString& t) { return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t); }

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
    const bool notas = cenario.value(QStringLiteral("Envio/Notas"), 1).toInt() != 0;
    const QVariant entrada = b.paraMotor(d.entrada, TipoCampo::Date);
    Transacao t(b);
    for (int tipo : tipos) {
        const QVariantList chaveLinha{d.filial, d.numero, tipo, d.cliente, entrada};
        b.executa(QStringLiteral("DELETE FROM NfeEnvio_nf WHERE Filial = ? AND Num_nota = ? AND Tipo_nota = ? "
                                 "AND Cod_clifor = ? AND Dt_entrada = ?"),
                  chaveLinha);
        b.executa(QStringLiteral("INSERT INTO NfeEnvio_nf (Filial, Num_nota, Tipo_nota, Cod_clifor, Dt_entrada, "
                                 "Chave_nfe, Protocolo_autorizauso, Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  chaveLinha + QVariantList{chave, textoOuNulo(protocolo), status});
        if (notas)
            b.executa(QStringLiteral("UPDATE Notas SET ChaveAcesso = ?, Protocolo = ? WHERE Filial = ? AND Num_Nota = ? "
                                     "AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                      QVariantList{QString(chave).remove(QStringLiteral("NFe")), textoOuNulo(protocolo.left(20))}
                          + chaveLinha);
    }
    t.confirma();
}

/// The rows of a document the commands name without a client.
const QString kSemCliente = QStringLiteral(" WHERE Filial = ? AND Dt_entrada = ? AND Tipo_nota = ? AND Num_nota = ?");

void autoriza(Banco& b, const QSettings& cenario, const Documento& d)
{
    const QString protocolo = cenario.value(QStringLiteral("Autorizacao/Protocolo")).toString();
    if (protocolo.isEmpty())
        return;
    const QVariantList k{d.filial, b.paraMotor(d.entrada, TipoCampo::Date), d.tipo, d.numero};
    Transacao t(b);
    b.executa(QStringLiteral("UPDATE NfeEnvio_nf SET Protocolo_autorizauso = ?") + kSemCliente, QVariantList{protocolo} + k);
    b.executa(QStringLiteral("UPDATE Notas SET Protocolo = ?") + kSemCliente + QStringLiteral(" AND ChaveAcesso IS NOT NULL"),
              QVariantList{protocolo.left(20)} + k);
    t.confirma();
}

void cancela(Banco& b, const QSettings& cenario, const Documento& d)
{
    if (cenario.value(QStringLiteral("Cancelamento/Resultado"), QStringLiteral("Cancelada")).toString()
        != QLatin1String("Cancelada"))
        return;
    const QString protocolo = cenario.value(QStringLiteral("Cancelamento/Protocolo"), QStringLiteral("135240000000002")).toString();
    const QVariantList k{d.filial, b.paraMotor(d.entrada, TipoCampo::Date), d.tipo, d.numero};
    Transacao t(b);
    b.executa(QStringLiteral("UPDATE NfeEnvio_nf SET Status = 'Cancelada', Protocolo_Cancelamento = ?") + kSemCliente,
              QVariantList{protocolo} + k);
    b.executa(QStringLiteral("UPDATE Notas SET Protocolo = 'Cancelada'") + kSemCliente
                  + QStringLiteral(" AND ChaveAcesso IS NOT NULL"),
              k);
    b.executa(QStringLiteral("UPDATE NOTAS3 SET ProtocoloCancNFE = ?") + kSemCliente, QVariantList{protocolo} + k);
    t.confirma();
}

/// number date series model client justification
int inutiliza(Banco& b, const QSettings& cenario, const QStringList& v)
{
    bool ok[2] = {};
    const int numero = v.value(0).toInt(&ok[0]);
    const QDate entrada = data(v.value(1));
    const int cliente = v.value(4).toInt(&ok[1]);
    if (!ok[0] || !ok[1] || !entrada.isValid() || v.value(2).isEmpty() || v.value(3).isEmpty() || v.value(5).contains(QLatin1Char(' ')))
        return 2;
    if (cenario.value(QStringLiteral("Inutilizacao/Resultado"), QStringLiteral("Inutil.")).toString() != QLatin1String("Inutil."))
        return 0;
    const int filial = b.escalar(QStringLiteral("SELECT MIN(Filial) FROM Clifor WHERE Cod_Clifor = ?"), {cliente}).toInt();
    const QVariantList k{filial, numero, 1, cliente, b.paraMotor(entrada, TipoCampo::Date)};
    Transacao t(b);
    b.executa(QStringLiteral("DELETE FROM NfeEnvio_nf WHERE Filial = ? AND Num_nota = ? AND Tipo_nota = ? AND Cod_clifor = ? "
                             "AND Dt_entrada = ?"),
              k);
    b.executa(QStringLiteral("INSERT INTO NfeEnvio_nf (Filial, Num_nota, Tipo_nota, Cod_clifor, Dt_entrada, Status) "
                             "VALUES (?, ?, ?, ?, ?, 'Inutil.')"),
              k);
    t.confirma();
    return 0;
}

void importa(Banco& b, const QSettings& cenario, const Documento& d)
{
    const int itens = cenario.value(QStringLiteral("Importacao/Itens"), 0).toInt();
    Transacao t(b);
    for (int i = 1; i <= itens; ++i)
        b.executa(QStringLiteral("INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Cod_Reduz, "
                                 "QUANTIDADE, PRECO_UNIT, Nat_Oper) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 10, 3102)"),
                  {d.filial, d.numero, d.tipo, d.cliente, b.paraMotor(d.entrada, TipoCampo::Date), i, 1000 + i});
    t.confirma();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    const QSettings cenario(qEnvironmentVariable("KRAV_NFE_CENARIO"), QSettings::IniFormat);
    registra(cenario, a);
    if (const int espera = cenario.value(QStringLiteral("Saida/Espera"), 0).toInt(); espera > 0)
        QThread::sleep(espera);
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
    const bool documento = operacao == QLatin1String("Nfe_Exec") || operacao == QLatin1String("Nfe_Canc")
        || operacao == QLatin1String("Nfe_ConsAutUsoNfe");
    const bool outra = operacao == QLatin1String("Nfe_InutilizarCompleto") || operacao == QLatin1String("Nfe_ImpArqXml3102");
    const int codigo = cenario.value(QStringLiteral("Saida/Codigo"), 0).toInt();
    if (!documento && !outra)
        return codigo;
    Documento d;
    if (documento && !leDocumento(valores, d))
        return falha(2, QStringLiteral("documento inválido: %1").arg(valores.join(QLatin1Char(' '))));
    if (operacao == QLatin1String("Nfe_ImpArqXml3102") && !leImportacao(valores, d))
        return falha(2, QStringLiteral("documento inválido: %1").arg(valores.join(QLatin1Char(' '))));
    try {
        auto b = abreEmpresa();
        if (operacao == QLatin1String("Nfe_Exec"))
            gera(*b, cenario, d);
        else if (operacao == QLatin1String("Nfe_Canc"))
            cancela(*b, cenario, d);
        else if (operacao == QLatin1String("Nfe_ConsAutUsoNfe"))
            autoriza(*b, cenario, d);
        else if (operacao == QLatin1String("Nfe_ImpArqXml3102"))
            importa(*b, cenario, d);
        else if (inutiliza(*b, cenario, valores) != 0)
            return falha(2, QStringLiteral("inutilização inválida: %1").arg(valores.join(QLatin1Char(' '))));
    } catch (const ErroBanco& e) {
        return falha(3, e.mensagem());
    }
    return codigo;
}
