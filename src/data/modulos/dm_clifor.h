#pragma once
// The client registry's module: clients and suppliers with their personal
// data and children, the classification levels and the look-ups of the
// registry screens. Beside the layouts it keeps the sacrament flags of the
// children, the formatted postal code of the municipalities, and the log of
// the participant data the digital bookkeeping reports: when a client's
// name, tax numbers, address or municipality change, the values they had
// are kept in one row per client and day.

#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"

#include <QString>
#include <memory>
#include <vector>

namespace krav {

/// Declares the client tables in the catalogue. Safe to call again.
void registraTabelasClifor();

class TDMClifor {
public:
    TDMClifor();
    ~TDMClifor();
    TDMClifor(const TDMClifor&) = delete;
    TDMClifor& operator=(const TDMClifor&) = delete;

    Table TClifor{QStringLiteral("CLIFOR")};
    Table TCliFor2{QStringLiteral("CLIFOR2")};
    /// The children of the current client.
    Query QFilhos;
    Table TFilhos{QStringLiteral("FILHOS")};
    Table tSped_AlteraClifor{QStringLiteral("Sped_AlteraClifor")};
    Table TConceito{QStringLiteral("Conceito")};
    Table TLimitCod{QStringLiteral("Limitcod")};
    Table TVendedor{QStringLiteral("Vendedor")};
    Table TRegiao{QStringLiteral("Regiao")};
    Table TBanco{QStringLiteral("Banco")};
    Table TTranspor{QStringLiteral("Transpor")};
    Table TVencto{QStringLiteral("Vencto")};
    Table TCadCon{QStringLiteral("Contas")};
    Table TPraca{QStringLiteral("Praca")};
    Table TPaises{QStringLiteral("PAISES")};
    Table tbMunic{QStringLiteral("MUNIC")};
    Table Tclprvend{QStringLiteral("CLPRVEND")};
    Query QClprvend, QVende, QNivel2;
    /// Client classification levels 1 to 8 are Query2..Query6 and
    /// Query8..Query10; Query7 marks active every client with `Ativo` empty;
    /// Query1 is the screens' work query.
    Query Query1, Query2, Query3, Query4, Query5, Query6, Query7, Query8, Query9, Query10;

    /// Set by the client registry when it starts an edit and before it posts
    /// a client; only posts made while it is set are logged, and the
    /// after-post handler clears it on every path.
    bool LogAlteracaoClienteArmado = false;

    void TCliforBeforeEdit(DataSet& ds);
    void TCliforAfterPost(DataSet& ds);
    void TFilhosBeforePost(DataSet& ds);
    void tbMunicCalcFields(DataSet& ds);

private:
    // The eleven values as displayed when the edit started.
    struct Instantaneo {
        QString bairro, cnpj, cpf, codPais, codMunicipio, complemento, endereco, inscEst, nome, numero, suframa;
    };
    Instantaneo antes_;
    std::vector<std::unique_ptr<ParametrosDoMestre>> ligacoes_;
};

TDMClifor& DMClifor();
void liberaDMClifor();

} // namespace krav
