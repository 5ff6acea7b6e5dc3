#pragma once
// The processing remittance picker's logic: the open origins of one
// product (incoming lines with a balance still to come back), and
// "Baixar", which settles the returning line against the chosen origin,
// lowering its balance and writing the link with the quantity it settled,
// both in one transaction.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <vector>

namespace krav {

class Banco;

/// A line of a document: branch, client, number, type, entry date, line.
struct LinhaBeneficiamento {
    int filial = 0, codClifor = 0, numNota = 0, tipoNota = 0;
    QDate dataEnt;
    int numItem = 0;
};

/// An open origin as the picker lists it.
struct OrigemBeneficiamento {
    LinhaBeneficiamento origem;
    Moeda saldo;
    QString produto;
};

/// The branch's open origins of product `codReduz`, by origin number.
std::vector<OrigemBeneficiamento> origensAbertasBeneficiamento(Banco& b, int filial, int codReduz);

class EscolheBeneficiamentoLogica {
public:
    /// The returning line `destino` of `quantidade` of product `codReduz`.
    EscolheBeneficiamentoLogica(Banco& b, const LinhaBeneficiamento& destino, Moeda quantidade, int codReduz);

    /// Loads the quantity to settle and the list.
    void FormShow();
    const std::vector<OrigemBeneficiamento>& origens() const { return origens_; }
    Moeda QuantidadeABaixar;

    /// Settles against `origens()[indice]`: its whole balance when it does
    /// not exceed what is left, else what is left. Without an origin
    /// (empty list, nothing chosen) nothing is written. False when the
    /// write failed (its message shown, nothing changed). The list is read
    /// again.
    bool Baixar(int indice);
    /// The whole quantity is settled: a modal picker closes.
    bool concluido() const { return QuantidadeABaixar == Moeda(); }

private:
    Banco& b_;
    LinhaBeneficiamento destino_;
    Moeda quantidade_;
    int codReduz_;
    std::vector<OrigemBeneficiamento> origens_;
};

} // namespace krav
