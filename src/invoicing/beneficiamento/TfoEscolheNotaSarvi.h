#pragma once
// "Manutenção de Nota Fiscal": the processing-service invoices of the
// branch, found by number, with "Incluir", "Alterar", "Excluir" and
// "Fechar". Keyboard first: the search field has the focus, Enter moves to
// the list, Enter on the list alters the document it stands on.

#include "invoicing/beneficiamento/manutencao_nota_simples.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;
class TfoMovFaturaSarvi;

class TfoEscolheNotaSarvi : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool ReabreDados READ primeiraExibicao WRITE setPrimeiraExibicao)
public:
    explicit TfoEscolheNotaSarvi(QWidget* parent = nullptr);
    ~TfoEscolheNotaSarvi() override;

    bool PrimeiraExibicao = true;
    bool primeiraExibicao() const { return PrimeiraExibicao; }
    void setPrimeiraExibicao(bool s) { PrimeiraExibicao = s; }

    ListaNotasSimples lista;
    ManutencaoNotaSimples manutencao;

    QLineEdit* edNota;
    GradeDados* DBGrid1;
    QPushButton *btnIncluir, *btnAlterar, *btnExcluir, *btnFechar;

    void FormShow();
    void edNotaChange();
    void btnIncluirClick();
    void btnAlterarClick();
    void btnExcluirClick();

    /// The entry screen (the menu's, else one of its own).
    TfoMovFaturaSarvi* entrada();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraEntrada(int modo);
    void reabre(int numero);
    QPointer<TfoMovFaturaSarvi> entrada_;
    std::unique_ptr<TfoMovFaturaSarvi> propria_;
};

/// Registers both screens in formularios().
void registraFormulariosNotaSimples();

} // namespace krav
