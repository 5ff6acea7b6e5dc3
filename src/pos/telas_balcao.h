#pragma once
// The counter's windows over operacoes_balcao.h: credit authorisation,
// incomplete-sale deletion, conditional return and till handover. Each is
// opened non-modally from the menus, frees itself when closed, and moves
// the focus to the next control on Enter.

#include "data/dataset.h"
#include "pos/operacoes_balcao.h"
#include "registries/listas_clifor.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;

class TfoAutorizacaoCredito : public QDialog {
public:
    explicit TfoAutorizacaoCredito(QWidget* parent = nullptr);
    ~TfoAutorizacaoCredito() override;
    QLineEdit *Edit1, *Edit2, *Edit3;
    GradeDados* DBGrid1;
    QPushButton *btImprimir, *btFechar;
    void ImprimirClick();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    EscolhaClienteLogica clientes_;
};

class TfoExcluiVendaIncompleta : public QDialog {
public:
    explicit TfoExcluiVendaIncompleta(QWidget* parent = nullptr);
    ~TfoExcluiVendaIncompleta() override;
    QLineEdit* edData;
    QPushButton *btOK, *btExcluirNota, *btExcluirDuplicata, *btFechar;
    GradeDados *gNotas, *gDuplicatas, *gBaixa;
    ExclusoesBalcao logica;
    void OKClick();
    void ExcluirNotaClick();
    void ExcluirDuplicataClick();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void leBaixas();
    Query notas_, duplicatas_, baixas_;
    QDate data_;
};

class TfoRetornoCondicional : public QDialog {
public:
    explicit TfoRetornoCondicional(QWidget* parent = nullptr);
    ~TfoRetornoCondicional() override;
    QComboBox* rgTipo;
    QLineEdit *Edit1, *Edit2, *edVcto;
    GradeDados *gDocumentos, *gItens;
    /// The current item's editable columns.
    QComboBox* cbSituacao;
    QLineEdit *edUnitBruto, *edUnitLiquido;
    QPushButton *btGravar, *btFechar, *btExcluir;
    ExclusoesBalcao logica;
    void leDocumentos(bool porNome);
    void ExcluirClick();
    /// Posts the item being edited; true when there was none or it was posted.
    bool GravarClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void leItens();
    void mostraItem();
    std::optional<DocumentoBalcao> documento();
    Query documentos_, itens_;
    bool porNome_ = false;
    bool pendente_ = false;
    int itemEditado_ = 0;
};

class TfoTransferenciaCaixa : public QDialog {
public:
    explicit TfoTransferenciaCaixa(QWidget* parent = nullptr);
    QLineEdit *edData, *edValor, *edUsuarioSai, *edSenhaSai, *edUsuarioEntra, *edSenhaEntra;
    QPushButton *btOK, *btCancelar;
    void OKClick();
    /// The row appended on opening (its `Seq` is the one it would take now).
    Table& linha() { return linha_; }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    Table linha_;
};

/// Registers the four windows in the form registry.
void registraTelasBalcao();

} // namespace krav
