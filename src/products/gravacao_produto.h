#pragma once
// The checks and writes that end work on a product record: the required
// fields, when operation password 58 is asked, the deactivation check, the
// derived fields each installation fills, the description change log, and
// the delete of a product that never moved. Free of widgets: the registry
// (cadastro_produto.h) calls them in its save, cancel and delete.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace krav {

class Banco;
class DataSet;

/// The first column of the first row of a statement the screens run over
/// and over (kept prepared by the connection); invalid without a row.
QVariant valorPreparado(Banco& b, const QString& sql, const QVariantList& valores = {});

// ---- save -----------------------------------------------------------------------

/// The texts the controls show for the fields a product must have.
struct TextosObrigatorios {
    QString unidade, conversao, origem, tipoItem, nome;
};
/// The message of the first empty field, in the screen's order; empty when
/// every one is filled.
QString campoObrigatorioVazio(const TextosObrigatorios& t);

/// Whether "Gravar" asks operation password 58.
bool pedeSenhaGravacao(int fatModNf, bool alterando, const QString& nivelUsuario);

/// What the deactivation check found for a product.
struct SaldoDesativacao {
    Moeda saldo;           ///< previous month's balance plus this month's items
    bool movimentou = false; ///< any item this month
    QList<int> depositos;  ///< deposits of this month's balance rows
};
/// Previous month's balance (every size and deposit) plus this month's
/// items of the product; a keyed read of each, whatever the table's size.
SaldoDesativacao saldoDesativacao(Banco& b, int filial, int codReduz, const QDate& hoje);
/// The messages refusing a deactivation, in order; empty when allowed.
QStringList recusaDesativacao(const SaldoDesativacao& s, int fatModNf);

/// The product has rows in Tamanho (its GRADE flag).
bool produtoTemTamanhos(Banco& b, int filial, int codReduz);

/// The fields each installation derives at the save (GRADE, Nivel6, the
/// reference); returns the reference the record takes and fills `avisos`
/// with the messages to show (the save goes on).
struct Derivados {
    QString grade, nivel6, referencia;
    QStringList avisos;
};
Derivados derivadosGravacao(Banco& b, const DataSet& produto, int fatModNf, bool alterando, const QString& referenciaDigitada,
                            const QString& nivel1Antes, const QString& nivel2Antes);

/// The audit text of an include ("I") or an edit ("E") from the screen's texts.
QString textoAuditoriaProduto(const QString& acao, const QString& codigo, const QString& nome, const QString& ncm,
                              const QString& producao);

/// Writes the product's row of today in the description log: edited when
/// it exists (one a product a day), else inserted.
void registraAlteracaoDescricao(Banco& b, int filial, int codReduz, const QString& nomeAnterior, const QDate& hoje);

// ---- delete ---------------------------------------------------------------------

/// Some document item of any branch names the product: one index probe per
/// branch that has items.
bool produtoMovimentado(Banco& b, int codReduz);
/// The product's fiscal regions and sizes (the caller's transaction).
void excluiDependentesProduto(Banco& b, int filial, int codReduz);

} // namespace krav
