#pragma once
// The delivery address of the invoiced order as observation lines of the
// document: computed while the save asks and locks, written in its
// transaction.

#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"

#include <QString>
#include <QStringList>

namespace krav {

class Banco;

/// A delivery address as the lines are made of it.
struct EnderecoEntregaNota {
    QString endereco, numero, bairro, cidade, complemento, cep, estado, obra;
};

/// Lines of the client's own delivery address (`Cep` and `Obra` not used);
/// none when its street is empty.
QStringList linhasEntregaDoCliente(const EnderecoEntregaNota& e);
/// Lines of a registered address: postcode when there is one, works line
/// when the works' name is not empty.
QStringList linhasEntregaCadastrada(const EnderecoEntregaNota& e);
/// True when one of the lines already holds a delivery address.
bool temLinhaEntrega(const QStringList& observacoes);

using ObservacoesEntrega = MovFaturaLogica::ObservacoesEntrega;

/// Reads the document's observation lines and the address (the client's
/// own for `codigoEndereco` below 1, else the registered one) and returns
/// the lines to write; none when a delivery line is already there or no
/// address is found.
ObservacoesEntrega preparaObservacoesEntrega(Banco& b, int filial, int codClifor, int numNota, const QDate& entrada,
                                             int codigoEndereco);
/// Writes the lines, inside the caller's transaction.
void gravaObservacoesEntrega(Banco& b, int filial, int codClifor, int numNota, const QDate& entrada,
                             const ObservacoesEntrega& o);

/// The save's step: the address of `EnderecoEntregaPedido` when the
/// company prints it, then the code back to 0 either way.
EtapaGravacao etapaEnderecoEntrega();

} // namespace krav
