#pragma once
// What the store counter does beside the till: the credit authorisation
// note, the deletion of what an interrupted sale left behind (a document or
// a receivable), the deletion of a document on approval with its
// receivables, stock and exchange document, and the handover of the cash
// drawer from one user to another.
//
// Every deletion asks its confirmation, operation password 143 and the
// reason first, takes the record locks, and then writes in one
// transaction; `ExcVenda.Codigo` and `FechCaii.Seq` are read and raised
// under a lock inside that transaction, so two stations never take one.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace krav {

class Banco;
class MotorImpressao;
class Table;

/// Declares `ExcVenda` and `FechCaii`.
void registraTabelasBalcao();

// ---- credit authorisation ------------------------------------------------------

struct DadosAutorizacaoCredito {
    QString nomeFilial, endereco, complemento, bairro, cep, cidade, estado, cgc, inscEst, fone;
    int numero = 0;
    int cliente = 0;
    QString nomeCliente, autorizado;
};

/// The branch's address from the current branch row and the client's name.
DadosAutorizacaoCredito LeDadosAutorizacaoCredito(int cliente, const QString& autorizado);

/// Composes one copy of the note on a cleared page, 40 columns, the page
/// length being the last row plus 9.
void EscreveAutorizacaoCredito(MotorImpressao& m, const DadosAutorizacaoCredito& d, const QDate& hoje);

/// "Imprimir": text mode, portrait, no print-setup dialog (installation 51
/// to the terminal client's file); a second copy when "Imprimir 2ª Via?"
/// is answered Yes. False when the output failed.
bool ImprimeAutorizacaoCredito(MotorImpressao& m, const DadosAutorizacaoCredito& d, const QDate& hoje);

// ---- deletions ------------------------------------------------------------------

/// The reason dialog's state: one text per caller and the caller's mode.
struct EstadoMotivoExclusao {
    QString condicional;     ///< mode 1
    QString vendaIncompleta; ///< mode 2
    int modo = 0;
};
EstadoMotivoExclusao& motivoExclusaoVenda();

/// "Motivo da Exclusão da Venda" for `modo`: the text typed (at most 60
/// characters) is kept in the mode's text; false on "Cancelar".
bool MostraMotivoExclusaoVenda(int modo);

struct DocumentoBalcao {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate entrada;
};

struct DuplicataBalcao {
    int filial = 0, codClifor = 0;
    QString sistema = QStringLiteral("0"), duplicata;
    QDate dataEnt;
};

class ExclusoesBalcao {
public:
    ExclusoesBalcao();
    /// Operation passwords (143); default `AutorizaSenhaFuncao`.
    std::function<bool(int codigo)> autorizaSenha;
    /// The reason dialog for a mode: the text, or nothing when cancelled;
    /// default the program's dialog.
    std::function<std::optional<QString>(int modo)> pedeMotivo;
    /// Named points of the writes, for the tests of a station that dies.
    std::function<void(const char*)> marco;

    /// "Excluir Nota" of the incomplete-sale list: the document, its items
    /// (their balances rebuilt once per key), card forecasts (51), and the
    /// `ExcVenda` row. False when refused or nothing was changed.
    bool ExcluirNota(const DocumentoBalcao& doc);
    /// "Excluir Duplicata": the receivable and its settlements; the reason
    /// goes to the audit log with the receivable's key.
    bool ExcluirDuplicata(const DuplicataBalcao& dup);
    /// "Excluir" of the conditional return: receivables, items with their
    /// balances, `ExcVenda`, the document and its exchange document.
    bool ExcluirCondicional(const DocumentoBalcao& doc);

private:
    std::optional<QString> motivo(int modo);
    bool exclui(const DocumentoBalcao& doc, int modo, bool comDuplicatas);
};

/// "Excluir" is offered to these installations only.
bool ExcluiRetornoCondicional(int fatModNf);

/// An item of the conditional return as its editable columns hold it:
/// "Situação" (`COD_VENDA`), "Unit. Bruto" (`PRECO_UNIT`, the price the
/// item was sold at) and "Unit. Líq." (`PRECO_VENDA`).
struct ItemCondicional {
    int numItem = 0;
    QString situacao;
    double bruto = 0, liquido = 0;
};

/// "Situação" offers a blank, "D" and "V"; any other value is told
/// ("Situação inválida!") and still taken. False when it was told.
bool ConfereSituacaoCondicional(const QString& situacao);

/// "Gravar": the item's situation and prices posted at once. False when
/// the item is not there (nothing written).
bool GravaItemCondicional(const DocumentoBalcao& doc, const ItemCondicional& item);

// ---- till handover ---------------------------------------------------------------

struct TransferenciaCaixa {
    Moeda valor;
    QString usuarioSai, senhaSai, usuarioEntra, senhaEntra;
};

/// The `Seq` a handover of `hoje` takes now: 1 when the table's last row
/// is of another day, else that row's plus one (read only: the number is
/// taken again under the lock when the row is written).
int ProximaSequenciaCaixa(Banco& b, const QDate& hoje);

/// The screen's row, appended when it opens: `FechCaii` opened over the
/// day's rows and a new one (not yet written) with `Data`, the `Seq` it
/// would take now and `Valor` 0. Cancelling the table leaves nothing.
void AbreLinhaTransferencia(Table& t, const QDate& hoje);

/// "OK": the checks in order (each a message, false), the confirmation,
/// then the row posted with the `Seq` taken again under a lock (another
/// station may have handed over since the row was appended). Users and
/// their passwords are those of the database named by `AliasBanco`.
/// `linha` is the screen's appended row; without it one is appended here.
/// Any failure leaves `linha` open for another try.
bool ConfirmaTransferenciaCaixa(const TransferenciaCaixa& t, const QDate& hoje, const QTime& hora,
                                const std::function<void(const char*)>& marco = {}, Table* linha = nullptr);

} // namespace krav
