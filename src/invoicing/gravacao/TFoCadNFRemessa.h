#pragma once
// "Cadastro das Notas de Remessa": for each line of a document that returns
// processed goods, the client's remittance invoices (number and series)
// the goods came in under. The lines of the document are chosen on the
// left grid; their references are a detail list numbered within the line
// ("Incluir" posts the new reference at once with the next number and the
// series "1"; "Cancelar" of that include takes it back).

#include "ui/lista_detalhe.h"

#include <QDialog>
#include <functional>
#include <memory>

class QPushButton;

namespace krav {

class GradeDados;
class PainelListaDetalhe;

/// Declares `NFREMESSA`.
void registraTabelasRemessa();

/// The registry's logic over one document, without a window.
class CadNFRemessaLogica {
public:
    /// `documento`: Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA.
    explicit CadNFRemessaLogica(const QVariantList& documento, Banco* banco = nullptr);

    /// The document's lines, in item order.
    Table& linhas() { return linhas_; }
    ListaDetalheLogica& referencias() { return referencias_; }
    /// Shows the references of the line the lines table stands on.
    void escolheLinha();

private:
    QVariantList documento_;
    Table linhas_;
    ListaDetalheLogica referencias_;
};

class TFoCadNFRemessa : public QDialog {
    Q_OBJECT
public:
    explicit TFoCadNFRemessa(const QVariantList& documento, QWidget* parent = nullptr);
    ~TFoCadNFRemessa() override;

    CadNFRemessaLogica& logica() { return *logica_; }
    GradeDados* DBGrid1;
    PainelListaDetalhe* Painel;
    QPushButton* BotaoFechar;

protected:
    void reject() override;

private:
    void mostraEstado();
    std::unique_ptr<CadNFRemessaLogica> logica_;
};

/// Shows the registry over a document (modal); replaced in tests.
std::function<void(const QVariantList& documento)>& exibeCadNFRemessa();

} // namespace krav
