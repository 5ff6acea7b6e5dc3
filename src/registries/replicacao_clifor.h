#pragma once
// A saved client copied into other companies: a fixed set of folders per
// installation (a setting; the installations' usual sets are the
// defaults), every company of the company list when the registry is
// shared, and branch 3 for one installation. Each target's rows go in one
// transaction (the alteration's delete and the insert together); a target
// that fails is named and the others still receive the client.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

class Banco;

/// One target folder; `loja` is its store number (-1 none).
struct AlvoReplicacao {
    QString diretorio;
    int loja = -1;
};

/// The fixed set of an installation.
struct ReplicacaoClientes {
    QList<AlvoReplicacao> alvos;
    QStringList tabelas;
    QList<int> lojasIgnoradas;     ///< never targets
    bool pulaLojaAtual = false;    ///< the current store is no target
    qint64 foraDe = 0, foraAte = -1; ///< codes in [foraDe, foraAte] are not copied
    /// The file's entries that were refused, one message each naming its
    /// line; the valid ones are kept.
    QStringList erros;
    bool vazia() const { return alvos.isEmpty(); }
};

/// The installation's set: the file "ReplicaClientes.ini" of the
/// installation folder ([FatModNf] Alvos=dir|loja,..., Tabelas=...,) when it
/// has the installation's section, else the built-in default. Empty entries
/// of a list (a trailing comma) are nothing; a table the catalogue does not
/// know as a client table, or a store that is no number, is refused.
ReplicacaoClientes replicacaoDaInstalacao(int fatModNf);

/// Copies the client `codigo` of `origem` after a save in `modo` ("I" or
/// "A"). A target that is the source itself (under any spelling) is
/// skipped; one whose company does not exist is refused, never created.
/// Returns the targets that failed (already told to the user), with
/// "ReplicaClientes.ini" when the file had refused entries. Throws nothing.
/// `aoAlvo` is told each target's position before it is copied: its store
/// number, 1 for a folder without one, the branch for a copy within the
/// table.
QStringList replicaCliente(Banco& origem, qint64 codigo, const QString& modo,
                           const std::function<void(int posicao)>& aoAlvo = {});

} // namespace krav
