#pragma once
// The client e-mail registry: the client's addresses ("Consulta",
// "Cadastro") and, in selection mode, the ticked list whose addresses the
// mail hand-off takes ("Seleção Multipla").

#include "registries/listas_clifor.h"
#include "services/email.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace krav {

class PainelListaDetalhe;

class TFoCadEmailsClifor : public QDialog, public JanelaEmailsClifor {
    Q_OBJECT
public:
    explicit TFoCadEmailsClifor(QWidget* parent = nullptr);
    ~TFoCadEmailsClifor() override;

    ListaDetalheLogica& logica() { return logica_; }
    SelecaoEmails& selecao() { return selecao_; }

    /// Registry mode on one client.
    void mostraCliente(int filial, int cliente);

    QDialog& dialogo() override { return *this; }
    void MostraRetornoSelecao() override;
    void SetListaEmails(int filial, int cliente) override;

    QTabWidget* Paginas;
    PainelListaDetalhe* Painel;
    QComboBox* CbxTipo;
    QTableWidget* ListaEscolhe;
    QPushButton *BtnSelecionar, *BtnSairSemEnviar, *BtnCadNovosEmails, *BtnListaSelecao, *BotaoFechar;

    void alternaLinha(int linha);
    void BtnSelecionarClick();

private:
    void mostraPagina(int i);
    void mostraSelecao();

    ListaDetalheLogica logica_;
    SelecaoEmails selecao_;
    int filial_ = 0, cliente_ = 0;
};

void registraFormulariosListasClifor();

class FormCadastro;
/// The "+" beside the client registry's e-mail edit: the client's further
/// addresses, modally. While the registry edits the client, a CLIENTE
/// address fills its empty e-mail edit (the registry's save writes it).
void ligaEmailsAoCadastro(FormCadastro& cadastro);

} // namespace krav
