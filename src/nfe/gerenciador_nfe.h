#pragma once
// The one road to the NF-e manager: the argument list of each operation,
// the run and the reading of a document's state.
//
// The manager is a separate program (`Caminho` + `NomeApp` of
// "CfgNfe.ini", services/programas_externos.h) that builds, signs, sends,
// prints and mails the electronic invoices. It takes the operation, the
// alias "Tirvel" and the operation's values as separate arguments, never
// through a shell, so nothing typed can change what is run. Every call waits
// for it in a modal window the user can abort, with a time limit; a failed
// start, a time-out, an abort or an abnormal end are told to the user, and
// the caller still judges the outcome from what the manager wrote into the
// tables (the header's key and protocol, the send table).

#include <QDate>
#include <QString>
#include <QStringList>

namespace krav {

class Table;

/// The manager's operations.
enum class OperacaoNfe {
    Exec,               ///< "Nfe_Exec": generate and send
    Cons,               ///< "Nfe_Cons": consult
    Canc,               ///< "Nfe_Canc": cancel
    ImpDanfe,           ///< "Nfe_ImpDanfe": print the DANFE
    EnvEmailDanfe,      ///< "Nfe_EnvEmailDanfe": mail it
    ConsAutUsoNfe,      ///< "Nfe_ConsAutUsoNfe": fetch the authorisation of use
    ImpArqXml3102,      ///< "Nfe_ImpArqXml3102": items of an import document from XML
    CCe,                ///< "Nfe_CCe": correction letter
    InutilizarCompleto, ///< "Nfe_InutilizarCompleto": void a number
    Run,                ///< "Nfe_Run": the manager's own window
};

/// The operation's name on the command line ("Nfe_Exec").
QString nomeOperacaoNfe(OperacaoNfe op);

/// The alias every command line carries after the operation.
inline constexpr char AliasNfe[] = "Tirvel";

/// What a document's command lines carry, as the header holds it.
struct DocumentoNfe {
    int Filial = 0;
    int Num_Nota = 0;
    int Tipo_Nota = 0;
    int Cod_Clifor = 0;
    int Nat_Oper = 0;
    QDate DT_ENTRADA;
    QString ChaveAcesso;
};
/// The current header row.
DocumentoNfe documentoNfe(Table& notas);

/// What a number voiding carries.
struct InutilizacaoNfe {
    int numero = 0;
    QDate data;
    QString serie, modelo;
    int codClifor = 0;
    QString justificativa;
};

/// The arguments of a document operation: the operation, the alias, then
/// `Filial` `DT_ENTRADA` ("dd/mm/yyyy") `Nat_Oper` `Tipo_Nota` `Num_Nota`
/// ("Nfe_Exec" adds "=" and `Cod_Clifor`); "Nfe_ImpArqXml3102" `Filial`
/// `DT_ENTRADA`, an empty value, `Tipo_Nota` `Num_Nota` `Cod_Clifor`;
/// "Nfe_CCe" `Filial` `ChaveAcesso`; "Nfe_Run" nothing. Voiding has its own.
QStringList argumentosNfe(OperacaoNfe op, const DocumentoNfe& d = {});
/// "Nfe_InutilizarCompleto": number, date, series, model, client code and
/// the justification with its blanks turned into "_", one argument each.
QStringList argumentosInutilizacao(const InutilizacaoNfe& i);

// ---- the document's state ----------------------------------------------------

enum class EstadoNfe {
    NaoEnviada,     ///< no access key
    SemAutorizacao, ///< a key without a protocol
    Autorizada,     ///< any other protocol
    Cancelada,      ///< protocol "Cancelada"
    Inutilizada,    ///< protocol "Inutil."
    Denegada,       ///< protocol "Denegada"
};
EstadoNfe estadoNfe(const QString& chaveAcesso, const QString& protocolo);
/// The state of the current header row.
EstadoNfe estadoNfe(Table& notas);

// ---- the run ---------------------------------------------------------------

/// How a run ended, as far as the program can tell.
struct ExecucaoNfe {
    enum class Fim { Terminou, NaoIniciou, Abortada, TempoEsgotado, Anormal };
    Fim fim = Fim::NaoIniciou;
    int codigoSaida = 0;
    bool terminouBem() const { return fim == Fim::Terminou && codigoSaida == 0; }
};

/// The time limit of a run in seconds: `KRAV_NFE_LIMITE`, by default 600;
/// 0 waits without a limit (the user can still abort).
int limiteEsperaNfe();

/// Runs the manager (ProgramaNfe) with `argumentos` and waits for it. The
/// windows keep painting; a modal window "Aguardando o gerenciador de
/// NF-e..." with "Abortar" appears once the run takes a moment. A program
/// that does not start, a run aborted or past the limit (the manager is then
/// ended), an abnormal end or an exit code other than 0 are told to the
/// user; the caller reads the outcome from the tables either way.
ExecucaoNfe executaGerenciadorNfe(const QStringList& argumentos);

// ---- texts -------------------------------------------------------------------

inline constexpr char16_t TituloEsperaNfe[] = u"Gerenciador de NF-e";
inline constexpr char16_t TextoEsperaNfe[] = u"Aguardando o gerenciador de NF-e (%1)...";

} // namespace krav
