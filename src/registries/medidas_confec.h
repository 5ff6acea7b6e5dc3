#pragma once
// A client's clothing measures: any number of records per client (one
// order of a jacket and trousers each), kept on the detail-list frame
// numbered within the client, with the screen's own buttons: "+  Add" and
// "- Del" ask first, "Gravar" and "Cancelar" end the screen. The current
// record is always being edited; moving to another record in the grid
// posts it and edits the next. The production sheets are in
// fichas_medidas.h.

#include "registries/fichas_medidas.h"
#include "ui/lista_detalhe.h"

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace krav {

class PainelListaDetalhe;

/// Declares Clifor_MedidasConfec and the colour list it offers.
void defineTabelaMedidasConfec();
ConfigListaDetalhe configMedidasConfec();

/// The colour list with `cor` added, trimmed, as a new line.
QString comCor(const QString& cores, const QString& cor);
/// The colour list without every line equal to `cor` (both trimmed).
QString semCor(const QString& cores, const QString& cor);
/// "Embarque Pago" and "Embarque a Pagar" are one field: "S" paid, "N" to
/// pay. Ticking or unticking either box gives the field's new value.
QString valorEmbarque(bool caixaPago, bool marcada);

class MedidasConfecLogica {
public:
    MedidasConfecLogica(int filial, qint64 cliente, const QString& nomeCliente, Banco* banco = nullptr);
    ~MedidasConfecLogica();

    ListaDetalheLogica lista;
    Table& tabela() { return lista.tabela(); }
    Table vendedores{QStringLiteral("Vendedor")};
    Table cores{QStringLiteral("Cores")};
    qint64 cliente() const { return cliente_; }
    const QString& nomeCliente() const { return nome_; }

    /// The sellers of the branch, the colours and the client's records; the
    /// first record is edited, or a new one starts when there is none.
    void abre();
    /// "+  Add": the current record is posted and a new one starts.
    bool adiciona();
    /// "- Del": the current record goes; the next one is edited.
    bool exclui();
    void adicionaCor(const QString& cor);
    void removeCor(const QString& cor);
    /// A "S"/"N" field from its box.
    void marca(const QString& campo, bool marcado);
    void marcaEmbarque(bool caixaPago, bool marcada);
    /// "Gravar": posts the record; false keeps the screen open.
    bool grava();
    /// "Cancelar" and closing: the record's changes are dropped.
    void cancela();

    /// The values the sheets print beside the record.
    DadosFicha dadosFicha();

private:
    void editaAtual();
    void mudaCores(const QString& cor, QString (*muda)(const QString&, const QString&));
    int filial_;
    qint64 cliente_;
    QString nome_;
    bool ocupado_ = false;
};

class TFoCadastroCliFor_MedidasConfec : public QDialog {
    Q_OBJECT
public:
    /// For the client current in the client module's cursor.
    explicit TFoCadastroCliFor_MedidasConfec(QWidget* pai = nullptr);
    TFoCadastroCliFor_MedidasConfec(int filial, qint64 cliente, const QString& nome, QWidget* pai = nullptr);
    ~TFoCadastroCliFor_MedidasConfec() override;

    MedidasConfecLogica& logica() { return *logica_; }

    PainelListaDetalhe* Painel;
    QCheckBox *CbConfirma, *CbGolaStrech, *CbCosElastico, *CbStrechVirilha, *CbEmbarquePago, *CbEmbarqueAPagar;
    QComboBox* CbVendedor;
    QComboBox* CbCores;
    QPlainTextEdit *MeCores, *MeObsJaqueta, *MeObsCalca;
    QPushButton *Button5, *Button6, *Button7, *Button8, *Button1, *Button2, *Button4, *Button3;

    void Button5Click(); ///< "+  Add"
    void Button6Click(); ///< "- Del"
    void Button1Click(); ///< "Gravar"
    void Button2Click(); ///< "Cancelar"

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void mostraRegistro();
    void imprime(PecaFicha peca);

    std::unique_ptr<MedidasConfecLogica> logica_;
    bool mostrando_ = false;
};

void registraFormulariosMedidas();

} // namespace krav
