#pragma once
// The consult listing of a document (`ImprimeNotaConsulta`): one labelled
// page of 136 columns, the same for every installation, previewed first;
// the print set-up is asked only after "Imprimir".

#include "invoiceprint/entrada_impressao.h"

#include <QString>
#include <vector>

namespace krav {

class MotorImpressao;

/// One entry of the size grid of a listing.
struct EntradaGrade {
    QString item, tamanho, quantidade, pedido, itemPedido;
};

/// The size grid of a listing: at most 120 entries and 25 distinct sizes;
/// further ones are dropped (the form has no room for them).
class GradeTamanhos {
public:
    static constexpr int MaximoEntradas = 120;
    static constexpr int MaximoTamanhos = 25;
    void adiciona(int item, const QString& tamanho, qint64 quantidade, int pedido, int itemPedido);
    const std::vector<EntradaGrade>& entradas() const { return entradas_; }
    /// The distinct sizes ("%4.4s") in ascending text order.
    QStringList tamanhos() const;

private:
    std::vector<EntradaGrade> entradas_;
    QStringList tamanhos_;
};

/// An empty row of the size grid with `k` sizes on row `linha`.
void ImprimeLinhaGradeVazia(MotorImpressao& m, int linha, int k);
/// The grid from the row after `linha`; returns its last row (`linha`
/// when there is no entry).
int ImprimeGradeTamanhos(MotorImpressao& m, int linha, const GradeTamanhos& g);

void ImprimeNotaConsulta(const EntradaImpressaoNota& e, MotorImpressao& m);

} // namespace krav
