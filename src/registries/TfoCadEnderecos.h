#pragma once
// The client's further addresses (TfoCadEnderecos) and their telephones
// (TfoCadTelefones): one screen, a client picker page ("Clientes") and the
// detail-list page; the telephones screen adds the address list between.

#include "registries/listas_clifor.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace krav {

class GradeDados;
class PainelListaDetalhe;

class TfoCadEnderecos : public QDialog {
    Q_OBJECT
public:
    /// `telefones`: the telephone screen.
    explicit TfoCadEnderecos(bool telefones = false, QWidget* parent = nullptr);
    ~TfoCadEnderecos() override;

    /// 1: opened from the client registry, starting on `clienteRegistro`.
    int tag = 0;
    int clienteRegistro = 0;

    EscolhaClienteLogica& escolha() { return escolha_; }
    ListaDetalheLogica& lista() { return lista_; }

    QTabWidget* Paginas;
    GradeDados* GradeClientes;
    QLineEdit *Edit1, *Edit2;
    QPushButton *btOK, *btFechar, *btVoltar;
    GradeDados* GradeEnderecos = nullptr; ///< telephones only
    PainelListaDetalhe* Painel;

    void Edit1Enter();
    void Edit2Enter();
    void btOKClick();
    void btVoltarClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void seguemEndereco();

    bool telefones_;
    EscolhaClienteLogica escolha_;
    std::unique_ptr<ListaDetalheLogica> enderecos_; // telephones: the client's addresses
    ListaDetalheLogica lista_;
};

void registraFormulariosEnderecos();

class FormCadastro;
/// "+ Endereços" on the client registry's address row: the address screen,
/// modally, started on the registry's current client.
void ligaEnderecosAoCadastro(FormCadastro& cadastro);

} // namespace krav
