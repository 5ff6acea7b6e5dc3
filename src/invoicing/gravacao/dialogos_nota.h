#pragma once
// Small dialogs whose values outlive their window: the print layouts and the
// coupon closing read them after the dialog closed, and some keep what was
// typed for the next showing. One frame serves them all: a caption, labelled
// boxes (text with a maximum length, or a list of choices), Enter to the
// next box, one confirming button. The values sit in the frame's plain
// holder, not in the widgets; the window is built at the first showing and
// shown again after, filled from the holder each time and read back into it
// however it closes (the boxes keep what was typed, as the operators expect).
//
// Each dialog is a configuration: its boxes and the rules of showing,
// leaving a box and confirming. The instances live for the run
// (`dialogosNota()`).

#include "core/fechamento_cupom.h"
#include "core/moeda.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace krav {

class Table;

struct CampoValores {
    QString nome;        ///< object name of the box ("Edit1")
    QString rotulo;      ///< label; empty: none
    int maximo = 0;      ///< maximum length, 0 = unlimited
    bool lista = false;  ///< a list of choices (value = the chosen index)
    QStringList itens;
    bool visivel = true;
    bool somenteLeitura = false;
    bool fixa = false;   ///< fixed-pitch font
    bool botao = false;  ///< a button labelled `rotulo`; a click is a change (`aoMudar`)
    bool cancela = false; ///< with `botao`: the click closes the window unconfirmed
    /// A read-only grid headed by `colunas`, one row per entry of `linhas`
    /// (value = the current row, as a list's); Enter or a double click on a
    /// row is a change (`aoMudar`).
    bool grade = false;
    QStringList colunas;
    /// The grid's columns of numbers (0-based), right-aligned as the data
    /// grids show numbers, so amounts line up by their units.
    QList<int> colunasNumericas;
    std::vector<QStringList> linhas;
    int versaoLinhas = 0;  ///< bumped by `defineLinhas`, so a shown grid refills
};

/// Builders for the boxes of a `DialogoValores`, shared by every dialog made on it.
namespace campos {
inline CampoValores campo(const char* nome, const char* rotulo, int maximo = 0)
{
    CampoValores c;
    c.nome = QString::fromLatin1(nome);
    c.rotulo = QString::fromUtf8(rotulo);
    c.maximo = maximo;
    return c;
}
inline CampoValores botao(const char* nome, const char* rotulo, bool cancela = false)
{
    CampoValores c = campo(nome, rotulo);
    c.botao = true;
    c.cancela = cancela;
    return c;
}
inline CampoValores lista(const char* nome, const char* rotulo, QStringList itens)
{
    CampoValores c = campo(nome, rotulo);
    c.lista = true;
    c.itens = std::move(itens);
    return c;
}
inline CampoValores grade(const char* nome, const char* rotulo, QStringList colunas)
{
    CampoValores c = campo(nome, rotulo);
    c.grade = true;
    c.colunas = std::move(colunas);
    return c;
}
/// A grid whose `colunas` (0-based) hold numbers.
inline CampoValores numeros(CampoValores c, QList<int> colunas)
{
    c.colunasNumericas = std::move(colunas);
    return c;
}
inline CampoValores oculto(CampoValores c)
{
    c.visivel = false;
    return c;
}
inline CampoValores somenteLeitura(CampoValores c)
{
    c.somenteLeitura = true;
    return c;
}
inline CampoValores fixa(CampoValores c)
{
    c.fixa = true;
    return c;
}
} // namespace campos

class DialogoValores {
public:
    DialogoValores(QString nomeClasse, QString titulo, std::vector<CampoValores> campos,
                   QString textoOk = QStringLiteral("OK"));

    const QString& nomeClasse() const { return nomeClasse_; }
    const QString& titulo() const { return titulo_; }
    const std::vector<CampoValores>& campos() const { return campos_; }

    QString valor(const QString& nome) const;
    void define(const QString& nome, const QString& valor);
    /// Choice lists: the chosen index, -1 for none.
    int escolha(const QString& nome) const;
    void defineEscolha(const QString& nome, int indice);
    void mostraCampo(const QString& nome, bool visivel);
    bool campoVisivel(const QString& nome) const;
    /// A box editable, or a button enabled, from now on (also while shown).
    void habilitaCampo(const QString& nome, bool sim);
    bool campoHabilitado(const QString& nome) const;
    /// The confirming button's caption (also while shown).
    void defineTextoOk(const QString& texto) { textoOk_ = texto; }
    const QString& textoOk() const { return textoOk_; }
    /// The items of a choice list (filled per showing: carriers, addresses;
    /// also while shown: the list is refilled).
    void defineItens(const QString& nome, const QStringList& itens);
    /// The rows of a grid (also while shown: the grid is refilled).
    void defineLinhas(const QString& nome, std::vector<QStringList> linhas);
    const std::vector<QStringList>& linhas(const QString& nome) const;
    void limpa();

    /// Rules of the configuration. `aoMostrar` runs before the window is
    /// built; `aoSair` when the focus leaves a box (true: let it go);
    /// `aoConfirmar` on the button: the box to focus when the dialog must
    /// stay open, or nothing to close with OK; `aoFechar` after the window
    /// closed, with whether it was confirmed.
    std::function<void(DialogoValores&)> aoMostrar;
    std::function<bool(DialogoValores&, const QString& campo)> aoSair;
    std::function<std::optional<QString>(DialogoValores&)> aoConfirmar;
    std::function<void(DialogoValores&, bool ok)> aoFechar;
    /// A box whose value changed (lists: chosen) while shown.
    std::function<void(DialogoValores&, const QString& campo)> aoMudar;
    /// A key pressed in a box, before the box takes it (`texto`: what it
    /// types, "+" or "-"); true: taken by the rule, the box never sees it.
    std::function<bool(DialogoValores&, const QString& campo, int tecla, const QString& texto)> aoTecla;

    /// Shows the dialog modally through the dialogs service; true when it
    /// closed by its button.
    bool mostra();
    /// Shows a look-up without waiting, beside the screen of `dono`, which
    /// the user goes on working in: the window frees itself on closing and
    /// `d` with it (its rules must hold only what outlives them); `aoFechar`
    /// runs then, unconfirmed. Returns the window.
    static QWidget* mostraSemEsperar(std::unique_ptr<DialogoValores> d, QWidget* dono);

    /// The box that has the focus when the window opens ("" = the first).
    QString focoInicial;

    /// Options (unset: the button always enabled, the window closed only
    /// by its button or Esc). `okHabilitado`: whether the confirming button
    /// is enabled, asked when the window opens and after every change.
    /// `fecharJanela`: set by a rule to close the window unconfirmed.
    std::function<bool(const DialogoValores&)> okHabilitado;
    bool fecharJanela = false;

private:
    int indice(const QString& nome) const;
    QString nomeClasse_, titulo_, textoOk_;
    std::vector<CampoValores> campos_;
    QStringList valores_;

    /// The window of the showings. Building it costs more than the rest of
    /// a print that asks for the complementary lines, so it is kept and
    /// refilled. A copy or a moved-to holder starts without one (the
    /// window answers to the holder it was built for); one left when the
    /// application is gone belongs to the ending process.
    struct JanelaMantida {
        JanelaMantida() = default;
        JanelaMantida(const JanelaMantida&) {}
        JanelaMantida& operator=(const JanelaMantida&);
        ~JanelaMantida();
        void descarta();
        QPointer<QDialog> janela;
        bool emUso = false;  ///< shown now: a rule showing it again gets a window of its own
    };
    JanelaMantida janela_;
};

/// "ENTREGA: " line of a delivery address; the complement only when given.
QString LinhaEntrega(const QString& endereco, const QString& numero, const QString& complemento,
                     const QString& cidade, const QString& estado);

/// One further address of the client, for the delivery list.
struct EnderecoEntrega {
    int codigo = 0;
    QString endereco, numero, complemento, cidade, estado;
};

/// The values of the transport dialog as the header rows hold them.
struct DadosTransporte {
    int trCodigo = 0;
    int frtCifFob = 0;  ///< 1, 2, 3, 9; 0 = none
    QString placa, ufPlaca, redespacho;
    double qtVolume = 0, pesoBrut = 0, pesoLiqui = 0;
    QString especVolu, marca, numerVolu;
    QDate dataSaida;
    QString horaSaida;
    QDate dtEntrada;    ///< the document's date (read only)
};

/// Item of the freight-payer list a stored code selects (-1 for none) and
/// the code an item stores.
int ItemFrete(int frtCifFob);
int CodigoFrete(int item);

/// A carrier as the transport dialog lists it.
struct TransportadoraLista {
    int codigo = 0;
    QString nome, placa, uf;
};

/// The dialogs of a document kept for the run. The callers fill what they
/// fill and read the holders after the window closed. The dialogs' rules
/// point back at the set, so a set is never copied or moved.
struct DialogosNota {
    DialogosNota();
    DialogosNota(const DialogosNota&) = delete;
    DialogosNota& operator=(const DialogosNota&) = delete;

    /// "Informações Complementares": plate `Edit1`, mileage `Edit2`. Shows
    /// with the carrier's plate and an empty mileage.
    DialogoValores placaKilo;
    bool mostraPlacaKilo(const QString& placaTransportadora);
    /// "Placa: " + plate + "  " + "Km: " + mileage.
    QString linhaPlacaKilo() const;

    /// "Dados Cadastrais": filled by the caller.
    DialogoValores dadosCadCliFor;
    /// The coupon's recipient: the client's values in the boxes, shown for
    /// the walk-in client so the consumer's data can be typed; the boxes'
    /// values after it closed.
    DestinatarioCupom confirmaDestinatario(const DestinatarioCupom& cadastro, bool mostrar);

    /// "Fechamento" of the raw-command printer's coupon: the total, the
    /// amount received and its change, the payment form (the text returned).
    DialogoValores fechamentoBematech;
    QString mostraFechamentoBematech(Moeda total);

    /// "Dados Complementares": four lines and the delivery list; `enderecos`
    /// are the current client's further addresses.
    DialogoValores dadosComplementares;
    std::vector<EnderecoEntrega> enderecosEntrega;
    bool mostraDadosComplementares(int fatModNf, std::vector<EnderecoEntrega> enderecos);

    /// "Dados do Consumidor": emptied and filled from `origem` (its ten
    /// values in the boxes' order); for installations 10 and 126 the CPF is
    /// required and written to `cpfCabecalho`.
    DialogoValores dadosConsumidor;
    bool mostraDadosConsumidor(int fatModNf, const QStringList& origem, QString* cpfCabecalho);

    /// "Tirvel : Dados de Transporte da Nota Fiscal :": edits `dados` (the
    /// header rows' values) and writes plate, state and freight payer only
    /// on "Continuar"; the other boxes are written however it closes.
    DialogoValores transporte;
    std::vector<TransportadoraLista> transportadoras;
    /// `inclusao`: a document being included, known by `chaveDocumento`;
    /// its first showing empties the plate, state, species and brand, the
    /// later ones keep what an earlier showing took.
    bool mostraTransporte(DadosTransporte& dados, int fatModNf, bool inclusao, const QString& chaveDocumento,
                          std::vector<TransportadoraLista> lista);
    /// The driver box, read by the print layouts.
    QString motorista() const { return transporte.valor(QStringLiteral("edMotorista")); }
    /// The carrier search's single pick (a code, or empty); the shared
    /// multi-selection lookup on the company's carriers unless replaced.
    std::function<std::optional<QString>()> pesquisaTransportadora;
    /// The amount in words of the dialog's hidden label ("REAL", "REAIS",
    /// upper case; "ZERO REAIS" until a layout sets an amount).
    QString extenso(double valor);
    QString extenso() const { return transporte.valor(QStringLiteral("Extenso")); }

private:
    int fatModNf_ = 0;
    QString* cpfCabecalho_ = nullptr;
    QString inclusaoLimpa_;
    QDate dtEntradaTransporte_;
};

DialogosNota& dialogosNota();
/// The run's set as a new one: every holder empty, every window gone.
void reiniciaDialogosNota();

} // namespace krav
