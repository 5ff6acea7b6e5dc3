#pragma once
// Copies between the companies of one installation: an invoice with its
// items (within the company under another number or type, or into another
// company), an order with its items, one registry record; and the
// re-pointing of a screen's datasets at another company's database.
//
// Another company is named by its `Diretorio` in the company list. Column
// lists always come from the catalogue and every value is bound. The
// writes of one document copy run in one transaction on the source's
// connection, reaching the destination through Banco::anexa, so a failure
// half-way leaves the destination as it was.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace krav {

class Banco;
class DataSet;

// ---- the single-choice lookup ---------------------------------------------

/// What the copies ask the user to pick from: one code of a table.
struct PedidoEscolhaUnica {
    Banco* banco = nullptr;   ///< database of the list; null: the company's
    QString tabela;           ///< catalogue name
    QString campoCodigo;
    QString campoDescricao;
    QString preSelecionado;   ///< code picked when the list opens
    QWidget* dono = nullptr;  ///< window the lookup belongs to
    /// Only the rows whose fields hold these values (the current branch of
    /// a table kept per branch), as Table::SetFiltroIgual holds a cursor.
    QStringList camposIguais;
    QVariantList valoresIguais;
};
/// Returns the chosen code, or nothing when the user gave up.
using EscolhaUnica = std::function<std::optional<QString>(const PedidoEscolhaUnica&)>;

/// Installs the lookup (the interface area installs its window; tests a
/// stand-in). Until one is installed nothing can be chosen.
void defineEscolhaUnica(EscolhaUnica escolha);
bool temEscolhaUnica();
std::optional<QString> escolheUm(const PedidoEscolhaUnica& pedido);

// ---- the copies -----------------------------------------------------------

struct DefTabela;

/// A column of a copy given in place of the source row's: an SQL
/// expression over the source's alias (a typed marker for a bound value,
/// `dialeto::marcadorTipado`) and the values its markers take.
struct TrocaColuna {
    QString expressao;
    QVariantList valores;
};
/// INSERT INTO `destino` + the table, every column of the catalogue's `def`
/// but AutoInc ones, SELECT `alias`.column or its change (`trocas`, by the
/// field's name in lower case) followed by `de` ("FROM ... WHERE ...",
/// bound by `valoresDe`). Column names come from the catalogue only.
/// Returns the rows copied.
int InsereCopiaLinhas(Banco& b, const DefTabela& def, const QString& destino, const QString& alias,
                      const QHash<QString, TrocaColuna>& trocas, const QString& de, const QVariantList& valoresDe);

/// Copies one invoice (header, items and item complements). `destino` is
/// the destination company's directory; empty clones within `origem`.
/// `novaData` is "dd/mm/yyyy" (empty: today). The questions (system
/// letter, number, stock history) are asked when the flags say so.
/// NumeroNotaClonada is left with the new number as text, or empty when
/// nothing was created. Database errors are not caught.
void ClonaNotaFiscal(int filial, int tipoOrigem, int numeroOrigem, int codClifor, int tipoDestino,
                     const QDate& dataEntradaOrigem, const QString& novaData, Banco& origem,
                     const QString& destino, const QString& sistema, bool perguntaNumero,
                     bool perguntaHistorico, bool perguntaSistema);

/// Copies the current company's row of `tabela` whose key fields (names
/// joined by "|") hold the values (joined by "|") into a company the user
/// picks from the company list (remembered in EmpresaDestinoCopia). A row
/// that exists there is overwritten only when the user agrees. Returns the
/// destination's directory when the row was written there, else empty.
QString CopiaRegistroOutraEmpresa(QWidget* dono, const QString& camposChave, const QString& valoresChave,
                               const QString& tabela, bool esqueceDestino, bool perguntaDestino);

/// Copies one order (header, items and its companion tables) into the
/// company of `destino`. False, after telling the user, when the
/// destination has the order already.
bool CopiaPedidoOutraBase(int filial, int numero, int codClifor, Banco& origem, const QString& destino,
                          const QString& sistema);

// ---- rows of one table into other companies --------------------------------

/// Rows of one table chosen by a condition: SQL text over the catalogue's
/// field names with a `?` for each value, the values already bound as the
/// engine expects them (Banco::paraMotor).
struct LinhasDeTabela {
    QString tabela;
    QString onde;
    QVariantList valores;
    /// The rows whose fields equal the values.
    static LinhasDeTabela comChave(const Banco& b, const QString& tabela, const QStringList& campos,
                                   const QVariantList& valores);
};

/// Makes every company of `diretorios` hold the source's rows (a directory
/// that names the source itself, under any spelling, is skipped): in each,
/// in a transaction of its own, the rows matching there are deleted and the
/// source's inserted, every column by name. Its tables are first made, or
/// given the catalogue's missing columns and indexes, where they lack them. A company that fails keeps its
/// rows and stops the copy with the database's error; the ones done before
/// stay done.
void CopiaLinhasParaEmpresas(Banco& origem, const std::vector<LinhasDeTabela>& linhas, const QStringList& diretorios);

/// The same copy for callers that write one company at a time (a title and
/// a message of their own for each): the source's rows are read, and the
/// statements made, once for all of them.
class CopiaParaEmpresas {
public:
    CopiaParaEmpresas(Banco& origem, std::vector<LinhasDeTabela> linhas);
    ~CopiaParaEmpresas();
    CopiaParaEmpresas(const CopiaParaEmpresas&) = delete;
    CopiaParaEmpresas& operator=(const CopiaParaEmpresas&) = delete;
    /// One company, in a transaction of its own; throws the database's error
    /// and leaves that company's rows as they were.
    void grava(const QString& diretorio);

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};
/// Deletes the matching rows in every company of `diretorios`, a
/// transaction per company; the current company is never one of them.
void ExcluiLinhasDasEmpresas(const std::vector<LinhasDeTabela>& linhas, const QStringList& diretorios);

/// Another company's tables seen from the source's connection, for the
/// life of one copy, so the copy can run inside the source's transaction.
/// Attaching is done outside any transaction (SQLite refuses it inside
/// one); the company's tables are created first through a connection of
/// its own. An empty directory, or the source's own, is the source.
class EmpresaAnexada {
public:
    EmpresaAnexada(Banco& origem, const QString& diretorio, const QStringList& tabelas);
    ~EmpresaAnexada();
    EmpresaAnexada(const EmpresaAnexada&) = delete;
    EmpresaAnexada& operator=(const EmpresaAnexada&) = delete;
    /// Put in front of a table name to reach the company's table.
    const QString& prefixo() const { return prefixo_; }
    /// The directory was empty or named the source itself (under any
    /// spelling): its tables are the source's.
    bool eOrigem() const { return eOrigem_; }

private:
    Banco& origem_;
    bool eOrigem_ = false;
    QString local_;
    QString prefixo_;
};

/// Within the source's transaction: deletes the matching rows of the
/// attached company and copies the source's there. Returns the rows copied.
/// A company that is the source itself is left alone (0): its rows are
/// already the source's, and deleting them first would lose them.
/// On SQLite in WAL mode an attached file commits apart from the source's,
/// so a caller that moves rows copies them before deleting its own: a
/// crash between the two leaves them twice, never nowhere.
int SubstituiLinhasAnexada(Banco& origem, const EmpresaAnexada& destino, const LinhasDeTabela& linhas);

// ---- re-pointing a screen's datasets -------------------------------------

/// A screen that can list the datasets it owns.
class DonoDataSets {
public:
    virtual ~DonoDataSets() = default;
    virtual std::vector<DataSet*> dataSetsDoFormulario() = 0;
};

/// The database a name stands for: the working context's alias
/// (AliasBanco, "Tirvel") is the company's; anything else is a company
/// directory, opened at its first use and kept for the run.
Banco& bancoPorNome(const QString& nome);
/// Closes the databases bancoPorNome opened (before the application ends).
void fechaBancosPorNome();

/// Closes every dataset of the screen and points it at the database of
/// `nome`; nothing when `nome` is empty. The datasets stay closed.
void TrocaBancoForm(const QString& nome, DonoDataSets& form);
void TrocaBancoForm(const QString& nome, const std::vector<DataSet*>& dataSets);

} // namespace krav
