#pragma once
// The branch data module: the branch table and the per-branch configuration
// tables, shared by every screen of the run. The branch cursor sits on the
// chosen branch for the whole run and the configuration cursors follow it;
// counters, rates and switches of the branch are read from its row.

#include "data/dataset.h"

#include <QString>

namespace krav {

/// Declares the tables of this module in the catalogue. Safe to call again.
/// The company list and the operation passwords belong to other modules;
/// their layouts are declared here only while nobody else has declared them.
void registraTabelasFilial();

/// Layout number of the invoices of a branch: its `ModeloNF`, or its
/// `FATMODNF` when `ModeloNF` is 0.
int ModeloNotaFiscal(int modeloNF, int fatModNf);

class TDMFilial {
public:
    TDMFilial();
    ~TDMFilial();
    TDMFilial(const TDMFilial&) = delete;
    TDMFilial& operator=(const TDMFilial&) = delete;

    Table TFilial{QStringLiteral("Filial")};
    Table TEscriCfg{QStringLiteral("Escricfg")};
    Table TEstoqCfg{QStringLiteral("Estoqcfg")};
    Table TCreCfg{QStringLiteral("CRECFG")};
    Table TFaturCfg{QStringLiteral("FATURCFG")};
    Table TPedidCfp{QStringLiteral("PEDIDCFG")};
    Table TFil{QStringLiteral("Filial")};
    Table TContCfg{QStringLiteral("CONTCFG")};
    Table TAcesso{QStringLiteral("Acesso")};
    Table TLimitCod{QStringLiteral("LIMITCOD")};
    Table TDadosFilialCompl{QStringLiteral("Filial2")};
    /// The installation's company list, by name, with `CalcCodNome`.
    Query QListaEmpresasDb;

    // Every post is committed by the data layer; these keep the module's
    // handlers where the screens expect them.
    void TFilialAfterPost(DataSet& ds);
    void TEscriCfgAfterPost(DataSet& ds);
    void TEstoqCfgAfterPost(DataSet& ds);
    void TDadosFilialComplAfterPost(DataSet& ds);
    /// `CalcCodNome` := `Codigo` as displayed ("000"), " - ", `Nome`.
    void QListaEmpresasDbCalcFields(DataSet& ds);

    /// The tables the branch choice opens at its show (`LIMITCOD` is opened
    /// and closed again, which proves it is there).
    void AbreTabelas();
    /// What the branch choice and the company choice close at their close.
    void FechaTabelas();
    /// Puts the branch cursor (and so every configuration cursor) on a
    /// branch; false when the branch does not exist.
    bool PosicionaFilial(int filial);

    /// Takes the next number of a counter of the branch row (`UltimaNota`,
    /// `UltimCupom`, `UltPedido`, `UltOrdServ`, `UltOrdComp`, ...): the row
    /// is locked, raised and written in one transaction, so two stations
    /// never take the same number. The branch is the cursor's current row,
    /// or the working context's branch while the cursor is closed. Throws
    /// ErroRegistroBloqueado when another station keeps the row in edit.
    qint64 ProximoNumero(const QString& contador);

private:
    int filialCorrente();
};

/// The process's module, created on first use.
TDMFilial& DMFilial();
/// Frees the module (before the databases close, at the end of the run).
void liberaDMFilial();

} // namespace krav
