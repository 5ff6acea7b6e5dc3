#pragma once
// The till item screen's commands apart from its window: the reading of a
// typed or scanned code, the discount that must be registered or
// authorised, the change of an item's description with its audit row, and
// the forced exit that mails the finish's trace to the support desk.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace krav {

struct VendaCaixa;

/// What a typed or scanned code stands for.
struct ReferenciaCaixa {
    bool porReferencia = false;  ///< searched by `Referencia` (mode "R")
    QString referencia;
    qint64 codigo = 0;           ///< the product code otherwise
    bool valido = true;          ///< false: a code that is no number
    QString cor, tamanho;        ///< colour and size codes a long scanned code carries
};

/// The code as the reference editor reads it, by installation and search
/// mode ('R' reference, 'C' code): the colour-list installations take the
/// product from the first 8 characters (the whole text below 9) and, past
/// 13 characters, the colour from the 3 starting 5 places before the end
/// and the size from the last 3; installation 150 reads a code longer than
/// 5 starting with "2" as an in-store label (product in characters 2 to 5)
/// and any other such code as a reference.
ReferenciaCaixa DecodificaReferenciaCaixa(int fatModNf, const QString& texto, QChar modo);

/// The price the product's row puts into the price editor, or nothing
/// when the editor keeps what it holds: outside installations 51, 148, 40,
/// 132, 177 and 277 only while the item's price is 0; the list price
/// `Lista1`, or `Lista5` up to its date for installation 150's walk-in
/// clients and every client of installation 177.
std::optional<double> PrecoDoProduto(int fatModNf, double precoItem, double lista1, double lista5, const QDate& dataL5,
                                     const QDate& entrada, int cliente);

/// The price editor is read-only for installations 51, 148, 150 and 177.
bool PrecoSomenteLeitura(int fatModNf);

/// The product a code stands for, as the item panel and the price editor
/// show it (one keyed read).
struct ProdutoDoCodigo {
    bool achado = false;
    QString informacoes;  ///< the "Informações do Item" panel's text
    double lista1 = 0, lista5 = 0;
    QDate dataL5;
};
ProdutoDoCodigo ProdutoDaReferencia(int fatModNf, const QString& texto, QChar modo);

/// The code the size or colour chosen in the lists writes back into the
/// reference editor: its first 8 characters, the colour (the code's own,
/// or "000" for installation 222 when a size is chosen) and the size.
QString ReferenciaComTamanho(int fatModNf, const QString& referencia, int codigoTamanho);
QString ReferenciaComCor(const QString& referencia, int codigoCor);

/// Leaving the discount: installations 51 and 148 (and 177 while the
/// editor is enabled) take a discount that is registered and active, or
/// one that operation password 122 authorises ("Desconto: " and the value
/// in the authorisation log). False keeps the focus and the value there.
bool DescontoItemLiberado(int fatModNf, double desconto, bool editorHabilitado,
                          const std::function<bool(int codigo)>& autoriza = {});

/// The audit text of a description change.
QString TextoAuditoriaDescricao(int numNota, int codClifor, const QDate& entrada, const QString& antiga, const QString& nova);

/// "Altera Descrição do Item" on item `numItem` of the sale: the named
/// right where rights are in force, the input box, then the audit row and
/// the item's description in one transaction. True when changed.
bool AlteraDescricaoItem(const VendaCaixa& venda, int numItem);

/// The support desk's address: the setting `KRAV_EMAIL_SUPORTE`.
QString EmailSuporte();

/// "X" (EPSON): the warning with the finish's trace, then the mail request
/// (file "Email_Comp.txt" in the station folder) to the support address;
/// without an address it says so and sends nothing.
void EnviaLogFinalizacao(QWidget* dono, const QString& logFinalizacao);

} // namespace krav
