#pragma once
// What the save's checks, expense and receivable steps prepare while the
// save asks its questions, kept on the screen's logic until the save's
// transaction writes it.

#include "invoicing/gravacao/desdobramento_nota.h"
#include "invoicing/gravacao/despesas_gravacao.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/gravacao/verificacoes_nota.h"

namespace krav {

class TelaMovFatura;

struct PreparoGravacaoNota {
    /// The window of the screen saving, for the checks' focus and pages.
    TelaMovFatura* tela = nullptr;
    bool verificado = false;
    ResultadoVerificacao verificacao;
    /// Why the document's stamps were not written (the save went on).
    QString falhaCarimbos;
    /// The old receivables the transaction deletes.
    std::optional<DocumentoDuplicatas> documentoDuplicatas;
    QStringList duplicatasExcluidas;
    /// The amount the payment-term split receives (0: no split).
    Moeda valorDuplicatas;
    /// The removal of the old receivables was refused (a settled one).
    bool DuplicataNotaBaixada = false;
    /// The save had an amount to split into receivables (the diagnostic
    /// after the transport data warns when a sale made none).
    bool duplicatasGeradas = false;
    /// What the split screen returned, written in the transaction.
    PlanoDesdobramento desdobramento;
    /// The save's items as its recalculation left them (bases after the
    /// discount), while the save runs.
    std::vector<ItemNotaGravacao>* itens = nullptr;
    /// The document and the owner of the save's record locks, while the
    /// save runs.
    ChaveDocumento documento;
    quint64 donoTravas = 0;
    /// A transfer's counterpart items the save locked with its own.
    QList<std::pair<QString, QString>> travasContrapartida;
    PreparoDespesas despesas;
    /// The branch's receivables flag, once read by this save.
    std::optional<QString> creCob;
};

} // namespace krav
