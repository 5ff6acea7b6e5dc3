#pragma once
// The stock card: one product's movements in one month, eleven lines to a
// page, between the closing balance of the month before and the month's
// own. Two screens show it: the full card (sizes, deposit range, second
// unit, prices, open orders) and the colour card (a colour for the deposit,
// a size list). One builder serves both; the differences are the
// variant's. The card is built whole before it is shown and paged through
// afterwards: waiting for the next page never runs a loop of its own.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace krav {

class Banco;
struct Contexto;

enum class VarianteFicha {
    Completa, ///< TFoFichadeEstoque
    Cores,    ///< TfoConsFichaEstoque2
};

inline constexpr int LinhasPorPagina = 11;

struct FiltroFicha {
    int produto = 0;
    QDate mes; ///< any day of the month
    QString tamanho; ///< empty: every size
    QString depositoDe = QStringLiteral("1"); ///< full card: the range as typed
    QString depositoAte = QStringLiteral("1");
    int cor = 0;        ///< colour card: the deposit; 0 every one
    bool quant2 = false; ///< full card: the second unit
};

struct LinhaFicha {
    QString dia, nota, cliente, hst, quantidade, custoMedio, precoUnit, saldo;
    /// The line's boxes joined by " | ", as the tests compare them.
    QString texto() const;
};

struct FichaEstoque {
    bool recusada = false; ///< "Periodo Sem Acesso": nothing else filled
    QString anteriorValor, anteriorQuantidade;
    std::vector<std::vector<LinhaFicha>> paginas; ///< at least one, maybe empty
    QString finalQuantidade, finalValor;
    QString vales, pedidos, compras; ///< full card only
    /// Captions and values of the five price labels (full card only).
    QStringList rotulosPrecos, precos;
    /// Messages to show, in order.
    QStringList avisos;
};

/// Deposit range as the full card reads it: empty bounds are 0, the upper
/// one raised to the lower; no range unless both are then not 0.
struct FaixaDeposito {
    int de = 0;
    int ate = 0;
    bool ativa() const { return de != 0 && ate != 0; }
};
FaixaDeposito faixaDeposito(const QString& de, const QString& ate);

/// Whether the installation refuses the month for the variant.
bool fichaPeriodoRecusado(VarianteFicha v, int fatModNf, const QDate& mes);

/// Builds the card. The month's average costs are recomputed first when
/// the stock module still accepts postings on its first day.
FichaEstoque MontaFichaEstoque(Banco& b, const Contexto& c, VarianteFicha v, const FiltroFicha& f);

} // namespace krav
