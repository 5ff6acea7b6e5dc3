#pragma once
// The amount in Portuguese words printed on receipts, notes, slips and
// settlements. Every setter rebuilds the text at once and copies it to the
// associated label, from which the printing code reads it.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

namespace krav {

enum class TTipoTexto { ttMaiuscula, ttMinuscula };

class TValorPorExtenso : public QObject {
public:
    explicit TValorPorExtenso(QObject* dono = nullptr);

    double Valor() const { return valor_; }
    /// Refuses (ErroFaixa, nothing changes) a negative amount with "O valor
    /// deve ser maior ou igual a 0,00", and one that does not stay below a
    /// trillion once rounded to cents. The same value changes nothing.
    void setValor(double valor);

    const QString& MoedaNoSingular() const { return singular_; }
    /// Ignored when it differs from the current word only in case.
    void setMoedaNoSingular(const QString& palavra);
    const QString& MoedaNoPlural() const { return plural_; }
    void setMoedaNoPlural(const QString& palavra);

    TTipoTexto TipoDoTexto() const { return tipo_; }
    void setTipoDoTexto(TTipoTexto tipo);

    /// Dropped by itself when the label is destroyed.
    QLabel* LabelAssociado() const { return label_; }
    void setLabelAssociado(QLabel* label);

    const QString& Texto() const { return texto_; }

    /// The words of `valor` (0 <= valor < 10^12 after rounding to cents).
    static QString porExtenso(double valor, const QString& singular = QStringLiteral("REAL"),
                              const QString& plural = QStringLiteral("REAIS"),
                              TTipoTexto tipo = TTipoTexto::ttMaiuscula);

private:
    void refaz();

    double valor_ = 0;
    QString singular_ = QStringLiteral("REAL");
    QString plural_ = QStringLiteral("REAIS");
    TTipoTexto tipo_ = TTipoTexto::ttMaiuscula;
    QPointer<QLabel> label_;
    QString texto_;
};

} // namespace krav
