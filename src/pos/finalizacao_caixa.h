#pragma once
// What the till's finish writes besides the sale itself: the labour
// companion (the service document of type 2 under the sale's number that
// carries the labour typed at the finish), the client's row copied to the
// other stores of the installation, and the installation rules of the
// finish's dialogs.

#include "core/moeda.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace krav {

class Banco;

/// The labour line the finish's labour dialog gives.
struct MaoDeObraCaixa {
    Moeda total;
    int codProduto = 0;
    QString descricao;
};

/// The labour companion's nature: 613 up to the end of 2002, else 6124; a
/// client in "RS" 513 up to 2002, else 5124.
int NaturezaMaoDeObraCaixa(const QDate& entrada, const QString& estadoCliente);

/// The sale the companion belongs to.
struct EntradaMaoDeObraCaixa {
    int filial = 0, numNota = 0, codClifor = 0;
    QDate entrada;
    QString anoMes;            ///< the month of the sale's last item
    QString historicoCaixa;    ///< the till's own history code (empty: the branch's)
    MaoDeObraCaixa linha;
};

/// "Nota de mao de obra nao gravada".
inline constexpr char16_t MaoDeObraCaixaNaoGravada[] = u"Nota de mao de obra nao gravada";

/// Takes the companion's two record locks (header and its one item) for
/// `dono`, before the finish's last transaction: giving up at a held one
/// says "Nota de mao de obra nao gravada" and returns false.
bool TravaMaoDeObraCaixa(Banco& b, const EntradaMaoDeObraCaixa& e, quint64 dono);
/// Writes the companion (header and its one item, found on their keys or
/// appended) inside the caller's transaction. False when the history of
/// the labour is missing: the item is written all the same and the caller
/// says "Historico Mao de obra nao cadastrado" after the commit. `marco`
/// names the points between the writes (tests).
bool EscreveMaoDeObraCaixa(Banco& b, const EntradaMaoDeObraCaixa& e, const std::function<void(const char*)>& marco = {});

/// Copies the client's row over the same client of every other store (0 to
/// 7, the head office 0) of installation `fatModNf` that has a database,
/// one transaction per store; a store that fails keeps its row and is told,
/// the others go on. Returns the stores reached.
QList<int> CopiaClienteLojas(Banco& b, int filial, int cliente, int lojaAtual, int fatModNf);

/// The transport dialog after the closing screen: outside the remote
/// printer, in every mode but the coupon's, except for the installations
/// that never ask for it; installation 50 asks in every mode.
bool MostraTransporteCaixa(int fatModNf, bool cupom, int tipoNumeracaoNota);
/// The variation dialog before the finish.
bool MostraVariacaoCaixa(int fatModNf);
/// The labour dialog (the branch's labour flag set, outside the remote
/// printer); some installations only under the labour natures.
bool MostraMaoDeObraCaixa(int fatModNf, bool filialMaoObra, int tipoNumeracaoNota, int natureza);

} // namespace krav
