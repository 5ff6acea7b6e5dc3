#pragma once
// "Cadastro de Duplicatas" without its window: the receivables (or
// payables) of one client of the branch, included by hand, edited, deleted
// with a reason, filtered and listed.
//
// Nothing is stored while a receivable is being included or edited: the
// row and its observation are plain values until "Gravar", which asks every
// password first and then writes the receivable, its observation, its
// due-date key copy and the rebuilt balance in one transaction under the
// receivable's lock. "Cancelar" only drops the values. A deletion takes the
// key copy with the row.

#include "core/moeda.h"
#include "data/dataset.h"
#include "receivables/desdobramento_tela.h"
#include "receivables/saldo_duplicata.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace krav {

class Banco;

/// What the include dialog ("Inclusao de Documento") gives back.
struct InclusaoDocumento {
    int cliente = 0;
    QDate entrada;
    QString documento;
};

/// The include dialog's checks, in order, on its values: "Cliente/Fornecedor
/// inativo", "Data em branco.", "Documento em branco."; the message of the
/// first that fails, empty when none.
QString recusaInclusao(bool clienteAtivo, const QDate& entrada, const QString& documento);

class CadastroDuplicatasLogica {
public:
    CadastroDuplicatasLogica();
    ~CadastroDuplicatasLogica();
    CadastroDuplicatasLogica(const CadastroDuplicatasLogica&) = delete;
    CadastroDuplicatasLogica& operator=(const CadastroDuplicatasLogica&) = delete;

    QDate hoje = QDate::currentDate();

    bool abre();
    Query& clientes();
    Query& duplicatas();
    /// The list follows the client the client list stands on.
    void clienteMudou();
    /// Positions the lists on a receivable (the inquiry by due date); false
    /// when it is not there.
    bool posiciona(const ChaveDuplicata& c);

    // ---- filter ("  Filtrar"), every value bound -------------------------------
    QString situacao = QStringLiteral("Todas");  ///< "Em Aberto", "Liquidadas", "Todas"
    QString vencimentoInicial, vencimentoFinal, entradaInicial, entradaFinal;
    void FiltrarClick();

    // ---- include and edit ---------------------------------------------------------
    QString modo;  ///< "I", "A" or empty while browsing
    /// The receivable being typed, fields by name as the catalogue spells them.
    QVariantMap valores;
    QString observacao;
    /// The "A VISTA" / "APRESENTAÇÃO" choice: "A", "P" or empty, and whether
    /// it can be chosen (due date = issue date).
    QString escolhaVencimento;
    bool escolhaHabilitada() const;
    /// The include dialog; the default shows TFoIncDupl.
    std::function<std::optional<InclusaoDocumento>(const QString& nomeSugerido)> dialogoInclusao;

    /// The edit tabs' look-up lists, read at opening: code and name, the
    /// branch's banks, sellers and contractors; "Contrato" and "Cobrador"
    /// (carriers' names) are lists of the texts stored.
    struct Listas {
        std::vector<ItemLista> tipos, bancos, contabeis, centrosCusto, historicos, fluxos, vendedores, contratantes;
        QStringList contratos, cobradores;
    };
    Listas listas;
    /// "Cobrador" and "Incluido por" are shown for some installations only.
    bool mostraCobrador() const;
    bool mostraIncluidoPor() const;

    void IncluirClick();
    void AlterarClick();
    /// The issue or due date was changed or left (Data_VcOri, Dias_Prorr).
    void saiVencimento();
    bool GravarClick();
    void CancelarClick();

    // ---- delete, addendum, listing ---------------------------------------------
    void ExcluirClick();
    /// "!": the addendum number (stored with the next "Gravar").
    void AditivoClick();
    /// "Imprimir": true when the list may be printed (the question past 500 rows).
    bool podeListar();

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
    std::optional<ChaveDuplicata> chaveAtual();
    void leListas(Banco& b);
    void reabre(const std::optional<ChaveDuplicata>& c);
};

} // namespace krav
