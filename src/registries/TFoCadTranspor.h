#pragma once
// "Tirvel - Cadastro de Transportadoras": the company's carriers. Operation
// password 59 on first paint; the new code is proposed from the highest.
// The list narrows by one of seven fields ("contains" compares case for
// case on both engines) and prints what it holds as a graphic list. Where
// the companies share a branch database, each saved carrier is copied there.

#include "print/relatorio_grafico.h"
#include "ui/cadastro_base.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace krav {

ConfigCadastro configTranspor();

/// The fields of "Pesquisar em", in their order.
const QStringList& CamposPesquisaTranspor();

/// The printed list over the rows of `lista`.
RelatorioGrafico relatorioTransportadoras();

class TransporLogica : public CadastroLogica {
public:
    explicit TransporLogica(Banco* banco = nullptr);

    /// The highest code plus 1.
    int codigoProposto();
    /// Narrows the list by the field of "Pesquisar em" (index into
    /// CamposPesquisaTranspor); an empty text lists every carrier. A code
    /// that is not a number is told and the list stays as it was.
    bool pesquisaTransportadora(int campo, const QString& texto);
    /// Saves, lists every carrier again on the saved one, copies it to the
    /// shared branch database.
    bool BotaoGravarClick() override;

protected:
    bool validaGravacao() override;
    void filtroExtra(QString& condicao, QVariantList& valores) override;

private:
    QString condicao_;
    QVariantList valores_;
};

class TFoCadTranspor : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadTranspor(QWidget* parent = nullptr);
    TransporLogica& transportadora() { return static_cast<TransporLogica&>(logica()); }

    QComboBox* CbPesquisarEm;
    QLineEdit* EdPesquisarPor;
    QPushButton* BotaoPesquisa;
    QPushButton* BotaoImprimirLista;
    QPushButton* Button15; ///< "W"

    void BotaoPesquisaClick();
    void BotaoImprimirListaClick();
};

} // namespace krav
