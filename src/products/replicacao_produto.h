#pragma once
// A saved product copied into the other databases of the installation: the
// fixed store copies of a few installations, the copy into every company of
// the company table (a shared product registry), and a new size code copied
// into the stores. Each target is reached by its company directory and
// receives its rows in one transaction; a target that fails keeps its rows
// and is told once that transaction is undone. The local save always stands.
//
// The fixed stores are the setting DiretoriosReplicacaoProduto (a company
// text parameter) or, without it, the installation's defaults
// (instalacoes::lojasReplicacaoPadrao). Its format: entries separated by
// ";", each "number shown|directory" or "number shown|directory|store",
// the directory below the data root and the store number the one skipped
// when it is the current store (LojaAtual). Example:
//   1|Tirvel\Loja01;2|Tirvel\Loja02        0|Tirvel\Wumol00|0;1|Tirvel\Wumol01|1

#include "products/instalacoes_produtos.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// Reads the setting's text; nothing (with `erro` set) when an entry has
/// no directory or a store that is no number.
std::optional<std::vector<instalacoes::LojaReplicacao>> leLojasReplicacao(const QString& texto, QString* erro = nullptr);
/// The installation's fixed stores: the setting of the current branch when
/// it is filled, else the defaults. Empty for the installations that keep
/// no fixed copies.
std::vector<instalacoes::LojaReplicacao> lojasReplicacaoProduto(Banco& b, int fatModNf);

/// Shows a caption while a copy runs (empty: back to the screen's own).
using TituloCopia = std::function<void(const QString&)>;

/// The fixed store copy of a saved product: its Estproma and Tamanho rows
/// of branch 1 into each store not skipped, in order. An alteration
/// replaces the store's rows; an include only adds them. The first store
/// that fails is told (160: the framed message) and ends the copy.
/// Returns the stores written.
int CopiaProdutoLojas(Banco& origem, int codReduz, bool alterando, int fatModNf, int lojaAtual, const TituloCopia& titulo = {});

/// The copy into the companies of the company table (at most 50, the
/// current store skipped): Estproma, Tamanho and Aliqbase rows of the
/// branch. A company that fails is told and the copy goes on. Nothing
/// when the head office's directory is empty. Returns the companies written.
int ReplicaProdutoEmpresas(Banco& origem, int filial, int codReduz, bool alterando, const TituloCopia& titulo = {});

/// A new size code into the stores: installations 51 and 167 their fixed
/// stores, the others the company table. The first failure is told and
/// ends the copy. Returns the stores written.
int ReplicaTamanhoLojas(Banco& origem, int codigo, int fatModNf);

/// The directories of the company table the copies reach (the current
/// store skipped, at most 50).
QStringList empresasReplicacao();

} // namespace krav
