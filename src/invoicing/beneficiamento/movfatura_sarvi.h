#pragma once
// The processing-service invoice's entry screen without its window: a new
// document (number and header at once), the client's defaults, the product
// and labour lines on the data module's cursors, the totals and
// receivables, "OK" and "Cancelar". The window only forwards its events.

#include "core/moeda.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/beneficiamento/manutencao_nota_simples.h"
#include "invoicing/beneficiamento/totais_nota_simples.h"

#include <QStringList>
#include <array>
#include <optional>

namespace krav {

class Banco;
class Table;

/// The look-up lists the entry screen offers beside its code fields.
enum class ListaSarvi { Cliente, Historico, Vendedor, Transportadora, Banco, Produto, MaoDeObra };

class MovFaturaSarviLogica {
public:
    MovFaturaSarviLogica();

    /// 1 inclusion, 2 alteration, 0 idle (the screen's `Tag`).
    int Tag = 0;
    /// "P" product panel entered last, "M" labour panel, blank.
    QString PainelAtivo;
    std::optional<ChaveDocumento> chave;
    Moeda desconto;
    bool descontoNaMaoDeObra = false;
    std::array<QString, 6> dias;
    QString transferencia;
    QStringList observacoes;
    std::optional<TotaisNotaSimples> totais;
    /// A settled receivable disables "OK" for good.
    bool okPermitido = true;

    /// Mode 1: a new document; mode 2: the document the list prepared.
    /// False when no document could be started (its message shown).
    bool FormShow(const std::optional<AlteracaoNotaSimples>& alteracao = std::nullopt);
    /// The client's defaults on the header (state, ICMS, nature, history,
    /// seller, bank). False when the client has no bank (said): the
    /// screen goes to the bank.
    bool clienteSaiu();
    /// Offers a look-up list (the single-choice look-up, which searches
    /// and pages the table) and writes the chosen code into the header or
    /// the pending line, then does what leaving that field does. False
    /// when nothing was written.
    bool escolhe(ListaSarvi lista);
    /// The nature chooser: its cursor opened on the header's nature.
    void abreEscolhaNatureza();
    /// The nature left: the chooser, when open, follows it.
    void naturezaSaiu();
    /// The chooser's row into the header's nature and complement.
    bool escolheNatureza();
    /// Appends a line to the panel's cursor; false at the line limit.
    bool novoItem(bool maoDeObra);
    /// Alteration: the entry cursor on the line the panel's grid stands on,
    /// in edit under its lock (an empty grid appends). False when the user
    /// gave up the lock.
    bool editaLinha(bool maoDeObra);
    /// The product code left: code 0 drops the pending line, a known
    /// product fills it, an unknown one says so (false).
    bool codigoSaiu(bool maoDeObra);
    /// The width suffix of installation 90.
    void larguraSaiu();
    /// The change panel: the grid's line (the display cursor) in edit
    /// under its lock. False on an empty grid or a lock given up.
    bool alteraLinha(bool maoDeObra);
    /// The change panel's code left: the product's defaults on the grid's
    /// line; false for an unknown product (said).
    bool codigoAlteradoSaiu(bool maoDeObra);
    /// Leaving the change panel: code 0 drops the change, an unknown
    /// product stays (false), else the line is posted and the entry
    /// cursor reads it again.
    bool fechaAlteracao(bool maoDeObra);
    /// Posts what is pending (header and lines).
    bool postaPendentes();
    /// Every line and the totals (the footer entered, the discount changed).
    bool calculaTotais();
    /// The receivables from the days (a day field or the transfer left,
    /// the receivables' grid entered).
    void geraDuplicatas();
    /// Leaving the receivables' grid: its pending edit posted, then the
    /// sum check (said when it fails).
    bool conferaDuplicatas();
    /// "OK": true when the screen closes (mode 2). A failed save keeps the
    /// document (mode 1 does not move to a new number).
    bool btnOK();
    /// "Cancelar": the screen closes.
    void btnCancelar();

    Table& cabecalho();
    Table& linhas(bool maoDeObra);

private:
    Banco& b_;
    void posiciona(const ChaveDocumento& k);
    bool preencheProduto(Table& t, bool maoDeObra);
};

} // namespace krav
