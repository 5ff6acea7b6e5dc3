#pragma once
// The databases of this run: the installation's (company list) and the
// current company's, which the company choice re-points.

#include "data/banco.h"

namespace krav {

/// The current company's database (the "Tirvel" alias of the original).
Banco& bancoEmpresa();
bool temBancoEmpresa();
/// Re-points the company database; the previous one is closed.
void defineBancoEmpresa(std::unique_ptr<Banco> b);

/// Closes every database of the run; call before the application object ends.
void fechaBancos();

Banco& bancoInstalacao();
bool temBancoInstalacao();
void defineBancoInstalacao(std::unique_ptr<Banco> b);

/// Opens a company's data from its directory name, on the engine of this run:
/// SQLite "<data root>/<dir>/dados.sqlite", PostgreSQL schema named from dir.
std::unique_ptr<Banco> abreBancoDoDiretorio(const QString& diretorio);
/// Installation database: "<installation>/empresas.sqlite" or schema "instalacao".
std::unique_ptr<Banco> abreBancoDaInstalacao();

/// "EMPRESA\LOJA 1" -> "empresa_loja_1": a legal schema name.
QString esquemaDoDiretorio(const QString& diretorio);
/// The SQLite file of a company directory under the data root.
QString arquivoDoDiretorio(const QString& diretorio);
/// File (SQLite) or schema (PostgreSQL) of a company directory on this run's engine.
QString localDoDiretorio(const QString& diretorio);
/// True when the company directory's data exists (its SQLite file, its
/// PostgreSQL schema); abreBancoDoDiretorio would create it empty.
bool existeBancoDoDiretorio(const QString& diretorio);
/// Where a company directory's data is, as a message names it: the folder
/// (SQLite) or "esquema <name>" (PostgreSQL).
QString lugarDoDiretorio(const QString& diretorio);

/// KRAV_PG_PREFIXO: put in front of every schema name of this installation.
QString prefixoEsquemas();

} // namespace krav
