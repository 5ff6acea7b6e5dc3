/*
 * Voids an invoice number through the NF-e manager and keeps an audit trail of the attempt. The
 * constructor prepares the dialog: hints from the branch's configuration and, as client, the
 * firm's own registry code, which CodigoFirma finds or creates. Confirmar then checks the fields
 * one by one, runs the manager and reads the send table, since that table and not the exit code
 * decides whether the number counts as voided.
 */
#include "nfe/inutilizacao_nfe.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "nfe/gerenciador_nfe.h"
#include "nfe/tabelas_nfe.h"
#include "services/auxiliares.h"
#include "services/log_sistema.h"
#include "services/programas_externos.h"
#include "services/registro.h"

namespace krav {

namespace {

// Screen name under which audita files its log entries.
const QString kJanela = QStringLiteral("foInutilizarNumeroNf");

void audita(const QString& acao, const QString& texto)
{
    const Contexto& ctx = contexto();
    GravaLogSistema(ctx.FilialAtual, kJanela, acao, ctx.UsuarioAtual, QString(), texto);
}

/// The firm's row in the registry: the branch's CNPJ, system "0".
int procuraFirma(Banco& b, int filial, const QString& cgc)
{
    return b.escalar(QStringLiteral("SELECT MIN(Cod_Clifor) FROM Clifor WHERE Filial = ? AND COALESCE(CGC, '') = ? AND "
                                    "SISTEMA = '0'"),
                     {filial, cgc})
        .toInt();
}

} // namespace

// Opening the dialog is logged and can also write: when the firm has no client row yet,
// CodigoFirma inserts one.
InutilizacaoNfeLogica::InutilizacaoNfeLogica()
{
    audita(QStringLiteral("A"), QStringLiteral("Acesso Inutilização de numero de nota fiscal"));
    const int filial = contexto().FilialAtual;
    Banco& b = bancoEmpresa();
    registraTabelasNfe();
    b.garanteTabela(QStringLiteral("NfeCfg"));
    QSqlQuery cfg = b.executa(QStringLiteral("SELECT NfeModelo, NfeSerie FROM NfeCfg WHERE NfeFilial = ?"), {filial});
    if (cfg.next()) {
        const QString modelo = cfg.value(0).toString().trimmed(), serie = cfg.value(1).toString().trimmed();
        if (!modelo.isEmpty())
            dicaModelo = QStringLiteral("Digite o modelo da nota fiscal (atualmente ") + modelo + QLatin1Char(')');
        if (!serie.isEmpty())
            dicaSerie = QStringLiteral("Digite a serie da nota fiscal (atualmente ") + serie + QLatin1Char(')');
    }
    // A code of 0 means that no row was found or made, and the field is left for the user to fill.
    if (const int codigo = CodigoFirma(filial))
        EDCLIFOR = QString::number(codigo);
}

// Returns the client code of the branch's own firm, creating the row when it is missing, or 0 if
// the branch does not exist, the counter cannot be locked or the insert fails. The search runs
// twice, first without a lock for the usual case and then under the lock, so that two stations do
// not both create the row.
int InutilizacaoNfeLogica::CodigoFirma(int filial)
{
    Banco& b = bancoEmpresa();
    registraTabelasFilial();
    registraTabelasClifor();
    for (const char* t : {"Filial", "Clifor", "Limitcod"})
        b.garanteTabela(QString::fromLatin1(t));
    // Read whole before any lock: a read left open would hold this
    // connection's view of the database while it waits.
    QVariantList f;
    {
        QSqlQuery q = b.executa(QStringLiteral("SELECT NOME, Fantasia1, CGC, INSCEST, FIL_ENDERE, FIL_NUMERO, FIL_ESTADO, "
                                               "FIL_CIDADE, FIL_CEP, FIL_BAIRRO, FIL_FAX, FIL_FONE, Email FROM Filial "
                                               "WHERE Filial = ?"),
                                {filial});
        if (!q.next())
            return 0;
        // The 13 values keep the order of the SELECT, and the indexes used for the new row below
        // depend on it; a column added in the middle shifts them.
        for (int i = 0; i < 13; ++i)
            f << q.value(i);
    }
    // The same converted form is used for both searches and stored in the new row, so the next
    // call finds that row.
    const QString cgc = ExtraiNumeros(f.value(2).toString());
    if (const int codigo = procuraFirma(b, filial, cgc))
        return codigo;

    // Under the counter's lock the row is looked for again: a station that
    // opened the dialog a moment before may have just made it.
    Table limites(QStringLiteral("Limitcod"));
    limites.Open();
    // Without a counter row for the branch, or without its lock within the waiting time, nothing
    // is created.
    if (!limites.FindKey({filial}) || !TravaRegistro(limites, EsperaNumeracaoMs))
        return 0;
    if (const int codigo = procuraFirma(b, filial, cgc)) {
        limites.Cancel();
        return codigo;
    }
    // The counter is raised by the engine, which holds the row until the
    // commit; the lock goes after it, so a station waiting for it finds the
    // row made here.
    int codigo = 0;
    try {
        // Counter and client row share one transaction: an error in either skips confirma, so a
        // raised counter is not committed without its row.
        Transacao tr(b);
        // A counter of 41 becomes 42, and an empty one counts as 0 and becomes 1. The value is
        // read back inside the same transaction, so it is the number raised here.
        b.executa(QStringLiteral("UPDATE Limitcod SET UltCod_Cli = COALESCE(UltCod_Cli, 0) + 1 WHERE Filial = ?"), {filial});
        codigo = b.escalar(QStringLiteral("SELECT UltCod_Cli FROM Limitcod WHERE Filial = ?"), {filial}).toInt();
        Table c(QStringLiteral("Clifor"));
        c.Open();
        c.Append();
        auto poe = [&](const char* campo, const QVariant& v) { c[QLatin1String(campo)].SetValue(v); };
        poe("Filial", filial);
        poe("Cod_Clifor", codigo);
        poe("Sistema", QStringLiteral("0"));
        poe("NOME", f.value(0));
        poe("FANTASIA", f.value(1));
        poe("CGC", cgc);
        poe("INSC_EST", f.value(3));
        poe("ENDERECO", f.value(4));
        poe("NUMERO", f.value(5));
        poe("ESTADO", f.value(6));
        poe("CIDADE", f.value(7));
        poe("COD_CEPEND", f.value(8));
        poe("BAIRRO", f.value(9));
        poe("FAX", f.value(10));
        poe("TELEFONE1", f.value(11));
        poe("Cod_Pais", QStringLiteral("1058"));
        poe("E_Mail", f.value(12));
        poe("Ativo", true);
        c.Post();
        // Optional hook, called after the row is posted but before the commit.
        if (servicosGravacaoNota().marco)
            servicosGravacaoNota().marco("firma");
        tr.confirma();
    } catch (const ErroBanco& e) {
        // The lock is given up before the message, so other stations do not wait while the user
        // reads it.
        limites.Cancel();
        dialogos().erro(QStringLiteral("Não foi possível cadastrar a empresa como cliente:\r") + e.mensagem());
        return 0;
    }
    limites.Cancel();
    return codigo;
}

// Checks stop at the first bad field, so the user gets one message at a time and r.foco names the
// field to return to. Once all pass, the dialog is to close whatever the manager answers, and
// inutilizada alone carries the outcome.
InutilizacaoNfeLogica::Resultado InutilizacaoNfeLogica::Confirmar()
{
    inutilizada = false;
    Resultado r;
    // Used only before r.fecha is set, so a refusal does not ask for the dialog to close.
    auto recusa = [&](Controle c, const char* texto) {
        dialogos().mostra(QString::fromUtf8(texto));
        r.foco = c;
        return r;
    };
    bool ok = false;
    // The whole text must be a number that fits an int: "000123" gives 123, while "12a" and an
    // empty field leave ok false and are refused.
    const int numero = eNumeroNf.trimmed().toInt(&ok);
    if (!ok || numero <= 0)
        return recusa(Controle::Numero, "Digite um numero válido!!!");
    const QDate data = LeDataMascara(eDataEntrada.trimmed());
    if (!data.isValid())
        return recusa(Controle::Data, "Digite uma data válida!!!");
    if (eModelo.trimmed().isEmpty())
        return recusa(Controle::Modelo, "Digite um modelo válido!!!");
    if (eSerie.trimmed().isEmpty())
        return recusa(Controle::Serie, "Digite uma serie válida!!!");
    const int cliente = EDCLIFOR.trimmed().toInt(&ok);
    if (!ok || cliente <= 0)
        return recusa(Controle::Cliente,
                      "Clique duas vezes sobre o campo cliente para selecionar um cliente válido!!!");
    const QString justificativa = ejustificativa.trimmed();
    if (justificativa.isEmpty())
        return recusa(Controle::Justificativa, "Digite uma justificativa válida!!!");
    // The length is taken after trimming, so blanks at the ends do not help to reach the minimum.
    if (justificativa.size() < MinimoJustificativa || justificativa.size() > MaximoJustificativa)
        return recusa(Controle::Justificativa, "A justificativa deve ter de 15 a 255 caracteres!!!");

    r.fecha = true;
    if (ArquivoCfgNfe().isEmpty()) {
        dialogos().mostra(QStringLiteral("Não foi encontrado aplicativo da nfe!"));
        return r;
    }
    // Filled by position: the series comes before the model, and both are strings, so the compiler
    // would not notice a swap.
    const InutilizacaoNfe i{numero, data, eSerie.trimmed(), eModelo.trimmed(), cliente, justificativa};
    const QString dataTexto = data.toString(QStringLiteral("dd/MM/yyyy"));
    // Logged before the run, so the request stays on record even if the program does not come back
    // from it.
    audita(QStringLiteral("E"), QStringLiteral("Aciona Inutilização de numero NF-e : NumNota:") + QString::number(numero)
                                    + QStringLiteral("|Data Ent:") + dataTexto + QStringLiteral("|Clifor:")
                                    + QString::number(cliente) + QStringLiteral("|Modelo:") + i.modelo
                                    + QStringLiteral("|Serie:") + i.serie + QStringLiteral("|Justifica:") + justificativa);
    // The result is not used here: executaGerenciadorNfe has already told the user of a bad end,
    // and the table is read in either case.
    executaGerenciadorNfe(argumentosInutilizacao(i));
    audita(QStringLiteral("E"), QStringLiteral("Tentativa de Inutilização Nf ") + QString::number(numero)
                                    + QStringLiteral(" |Data ") + dataTexto + QStringLiteral(" |Serie ") + i.serie
                                    + QStringLiteral(" |Modelo ") + i.modelo);

    // What the manager says of the number, in the send table it keeps.
    Banco& b = bancoEmpresa();
    registraTabelasMovPed();
    b.garanteTabela(QStringLiteral("NfeEnvio_nf"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Status FROM NfeEnvio_nf WHERE Filial = ? AND Num_nota = ? AND "
                                           "Cod_clifor = ? AND Dt_entrada = ?"),
                            {contexto().FilialAtual, numero, cliente, b.paraMotor(data, TipoCampo::Date)});
    // One row marked "Inutil." is enough when several match; with no row, inutilizada keeps the
    // false set at the start.
    while (q.next())
        inutilizada = inutilizada || q.value(0).toString().trimmed() == QLatin1String("Inutil.");
    if (inutilizada)
        dialogos().informa(QStringLiteral("Numeração inutilizada: nota ") + QString::number(numero) + QStringLiteral(", série ")
                           + i.serie + QLatin1Char('.'));
    else
        dialogos().avisa(QStringLiteral("O gerenciador de NF-e não confirmou a inutilização da nota ") + QString::number(numero)
                         + QStringLiteral(".\rConfira no gerenciador antes de usar ou pular este número."));
    return r;
}

} // namespace krav
