#pragma once
// The road transport document: a header of type 4 whose number, receiver,
// freight payer and value come from its companion row in `ConhecTr` (the
// sender, the receiver, the goods and the freight components). The
// companion row is written in the header's own transaction, so a header is
// never left without it nor a row without its header.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace krav {

class Banco;
class Table;

void registraTabelaConhecimento();

/// The companion row's values.
struct Conhecimento {
    int filial = 0;
    int numConhec = 0;
    QDate emissao;
    QString frete;  ///< "CIF", "FOB"; empty: none chosen
    double quantidade = 0, peso = 0;
    int notaFiscal = 0;
    Moeda vlrMerc, vlrFrete, vlrOutros, vlrSecCat, vlrDespacho, vlrPedagio, vlrTotal, vlrServ;
    QString placaVeic, tipoVeic, natureza, especie, localEntrega, endEntrega;
    int remetente = 0, destinatario = 0;

    /// The five freight components, in currency arithmetic.
    Moeda somaComponentes() const { return vlrFrete + vlrOutros + vlrSecCat + vlrDespacho + vlrPedagio; }
};

/// A party as the checks see it (its client row).
struct ParteConhecimento {
    int codigo = 0;
    bool ativo = true;
    QString cgc, estado;
};

/// Outcome of "Gravar".
struct ConferenciaConhecimento {
    QStringList mensagens;  ///< in the order shown
    QString foco;           ///< box that takes the focus after a stop
    bool parou = false;     ///< a check stopped the save (header untouched)
    bool liberada = true;   ///< false: a party lacks its tax number; nothing saved
    /// Header values, when not stopped.
    int codClifor = 0, frtCifFob = 0;
    Moeda vlrNota;
};

/// The checks of "Gravar" on plain values. `ultimo` and `numeroUsado` are
/// read for an inclusion only (`UltimoNumeroConhecimento`,
/// `ConhecimentoExiste`).
ConferenciaConhecimento ConfereConhecimento(const Conhecimento& c, const std::optional<ParteConhecimento>& remetente,
                                            const std::optional<ParteConhecimento>& destinatario, bool inclusao,
                                            int ultimo, bool numeroUsado);

/// The branch's last transport-document number: the highest `Num_Nota` of
/// its invoicing headers of type 4 outside the coupon series; 0 for none.
int UltimoNumeroConhecimento(Banco& b, int filial);
/// Whether such a header already holds `numero`.
bool ConhecimentoExiste(Banco& b, int filial, int numero);

/// Reads the companion row of a header (branch, number, emission date).
std::optional<Conhecimento> LeConhecimento(Banco& b, int filial, int numero, const QDate& emissao);
/// Writes (inserts or replaces) the companion row; call it inside the
/// header's transaction.
void GravaConhecimento(Banco& b, const Conhecimento& c);
/// Deletes the companion row of a header being deleted.
void ApagaConhecimento(Banco& b, int filial, int numero, const QDate& emissao);

/// The debtor of the document's receivables: the sender for "CIF", the
/// receiver otherwise.
int DevedorConhecimento(const Conhecimento& c);

} // namespace krav
