#pragma once
// The seller responsible for a client in each product group (CLPRVEND), as
// some installations keep it: a list of the client's groups with their
// sellers, edited one row at a time, each row posted on its own.

#include "data/dataset.h"

#include <QString>

namespace krav {

class Banco;

/// Declares CLPRVEND's neighbours the list joins (the product groups).
void defineTabelasVendedoresGrupo();

class VendedoresGrupoLogica {
public:
    explicit VendedoresGrupoLogica(Banco* banco = nullptr);

    /// The client's rows, by group and seller's name.
    void defineCliente(int filial, int cliente);
    Query& lista() { return lista_; }
    Table& tabela() { return tabela_; }
    bool editando() const { return tabela_.State() == dsInsert || tabela_.State() == dsEdit; }

    bool incluir();
    /// The list's row again by its key; gone: "Registro não cadastrado".
    bool alterar();
    bool excluir();
    /// False, the row still in edit, when the post failed (a group the
    /// client already has: "Registro ja existe - ...").
    bool gravar();
    void cancelar();

    /// The seller code typed beside the lists: empty changes nothing, a
    /// whole number becomes the seller, other text is refused with a message
    /// naming it (false).
    bool defineCodigoVendedor(const QString& texto);

private:
    bool achaLinha();
    void releLista();

    Banco* banco_;
    Table tabela_;
    Query lista_;
    int filial_ = 0, cliente_ = 0;
};

} // namespace krav
