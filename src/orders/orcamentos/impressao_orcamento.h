#pragma once
// The quote's 80-column text document (quotes and the till's delivery
// vouchers alike): the branch's letterhead, requester and client, the item
// table with continuation pages, totals and the signature line.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

/// The branch's letterhead fields.
struct TimbreFilial {
    QString nome, endereco, numero, bairro, cidade, estado, cep, fone, fax, email;
    QByteArray logomarca; ///< the branch's stored picture (empty: none)
    /// Reads the branch row (empty fields when it is missing).
    static TimbreFilial le(Banco& b, int filial);
    /// The letterhead's city row: city, then " - " state, " - Fone:" phone
    /// and (with `comFax`) " - Fax:" fax, each only when not empty.
    QString cidadeEstadoFone(bool comFax) const;
};

/// Writes `t` centred on an 80-column row: from column trunc((80 - size) / 2) + 1.
void centralizaTexto(MotorImpressao& m, int linha, const QString& t);

struct ItemOrcamentoImpressao {
    int item = 0;
    int codigo = 0;
    QString descricao;
    double quantidade = 0;
    double preco = 0;
    int pedido = 0;
    QString formula;
    QString referencia; ///< the product's
    QString cor;        ///< the formula's
};

/// One header with what its print shows.
struct DadosOrcamento {
    int filial = 0;
    int numero = 0;
    QDate dataCad, dataEnt, dataVal;
    QString nomeSolic, foneSolic, validade, observacao, observacao2, nomeContato, emailContato;
    // the client
    QString endereco, numeroEndereco, complemento, bairro, cidade, estado, contato, fax, email;
    double valorMinimoPedido = 0;
    QString condicaoPagamento, transportadora;
    TimbreFilial empresa;
    std::vector<ItemOrcamentoImpressao> itens;

    /// The header `numero` of `filial` with its items in item order (one
    /// query for the items with their products and formulas); false when
    /// the header is missing.
    bool le(Banco& b, int filial, int numero);
};

struct OpcoesEmissaoOrcamento {
    int copias = 1;
    bool meiaPagina = false;   ///< 33 rows
    bool comAssinatura = false; ///< kept for the screen; the print reads it not
    int instalacao = 0;
};

/// One text document: the set-up dialog (its choices stand whether closed
/// with OK or not), `depoisConfiguracao` (a further question), page 1 of
/// `altura` rows by 80 columns, the output opened, `escreve`, the output
/// closed. False when the output could not be opened or failed (told).
bool executaDocumentoTexto(MotorImpressao& m, int altura, const std::function<void()>& escreve,
                           const std::function<void()>& depoisConfiguracao = {});

/// The item line's value: quantity x unit price to four decimals.
Moeda valorItemOrcamento(double quantidade, double preco);

/// Writes the pages on an engine already open, with its page height set
/// (QtdLinhasPagina); outputs them (each as many times as the copies).
void escreveOrcamentoTexto(MotorImpressao& m, const DadosOrcamento& d, const OpcoesEmissaoOrcamento& o);

/// The whole print: the set-up dialog, the page settings, the output
/// opened, the pages and the output closed. False when nothing went out
/// (header missing, output refused or failed).
bool ImprimeOrcamentoTexto(MotorImpressao& m, Banco& b, int filial, int numero, const OpcoesEmissaoOrcamento& o);

} // namespace krav
