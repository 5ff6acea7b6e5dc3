#pragma once
// The day's cash opening without its window: the cash-control table, the
// opening row proposed with the previous closing value, and the user who
// confirms it with his own password. TfoAberturaCaixa only moves the focus
// and shows the texts; tests drive this class directly.
//
// One row of `FechCaix` per till day, keyed by the day. The opening writes
// the day, the amount and the user; the closing side of the row is the
// till's.

#include "data/dataset.h"

#include <QDate>
#include <QString>

class QDialog;

namespace krav {

/// Declares `FechCaix` (safe to call again).
void defineTabelaFechCaix();

/// Display mask of the cash amounts.
inline const QString MascaraValorCaixa = QStringLiteral("###,###,##0.00");

class AberturaCaixa {
public:
    /// `banco`: null is the company's database.
    explicit AberturaCaixa(Banco* banco = nullptr);
    ~AberturaCaixa();
    AberturaCaixa(const AberturaCaixa&) = delete;
    AberturaCaixa& operator=(const AberturaCaixa&) = delete;

    /// The cash-control table; after FormShow it holds the proposed row
    /// in insert state, which the value edit shows.
    Table tbFech;
    /// "SELECT * FROM USUARIOS WHERE CODIGO = :P-COD".
    Query QUsuario;

    /// Proposes the opening of `dia` with `valorAnterior` as its amount.
    void FormShow(const QDate& dia, double valorAnterior);

    enum class Resultado {
        UsuarioNaoCadastrado, ///< "Usuário não cadastrado!"
        SenhaInvalida,        ///< "Senha do Usuário é inválida!"
        UsuarioInativo,       ///< a deactivated user cannot open the till
        NaoConfirmado,        ///< "No" to the confirmation: the row stays proposed
        Falhou,               ///< the row could not be written (reported)
        Aberto,               ///< the row is written: the dialog closes
    };
    /// "Abrir": checks the user and his password, asks for confirmation and
    /// writes the row. Every outcome but Aberto leaves the dialog open with
    /// what was typed.
    Resultado Button1Click(const QString& usuario, const QString& senha);
    /// "Não Abrir": the proposed row is dropped.
    void Button2Click();
    /// The close by any road: a row not yet written is dropped, the table
    /// and the query close.
    void FormClose();

    /// The stored save of the table after a post.
    void tbFechAfterPost(DataSet& ds);
};

/// Class name under which the cash-opening window is registered.
inline const QString ClasseAberturaCaixa = QStringLiteral("TfoAberturaCaixa");

/// The cash-opening window as the branch choice drives it.
class JanelaAberturaCaixa {
public:
    virtual ~JanelaAberturaCaixa() = default;
    virtual QDialog& dialogo() = 0;
    /// The title shows `dia`; the show proposes that day's opening with
    /// `valorAnterior`.
    virtual void prepara(const QDate& dia, double valorAnterior) = 0;
};

} // namespace krav
