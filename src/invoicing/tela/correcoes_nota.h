#pragma once
// Small corrections of a saved document from the invoice window's pop-ups,
// outside the full alteration: the seller, the state registration printed
// on it, an import document's totals and one item's description. Each is
// guarded by its right; each takes the row's record lock first (held by
// another station: the usual question), then writes the change and its
// audit row in one transaction, so neither exists without the other.

#include <QString>

namespace krav {

class JanelaFaturaLogica;
class Table;

/// The end every audit text of a document correction carries:
/// " |Num n |Tipo t |Clifor c |name |Cfop nat |Chave Acesso key".
QString sufixoAuditoriaNota(const QString& numNota, const QString& tipoNota, const QString& codClifor,
                            const QString& nomeClifor, const QString& natOper, const QString& chaveAcesso);
/// The same from the header's current row.
QString sufixoAuditoriaNota(Table& notas);

/// The audit text of a seller change.
QString textoAuditoriaVendedor(const QString& antigo, const QString& novo, const QString& sufixo);
/// The audit text of a state registration change.
QString textoAuditoriaIe(const QString& antiga, const QString& nova, const QString& sufixo);
/// The audit text of an item description change.
QString textoAuditoriaDescricao(const QString& numNota, const QString& dataEntrada, const QString& numItem,
                                const QString& codReduz, const QString& antiga, const QString& nova);

/// The commands, on the window's logic, its list's current document and
/// the item list's current item. Each returns true when it wrote.
class CorrecoesNota {
public:
    explicit CorrecoesNota(JanelaFaturaLogica& j) : j_(j) {}

    /// "Alterar Vendedor".
    bool AjustarVendedor1Click();
    /// "Ajustar Insc Estadual desta Nota".
    bool AjustarInscEstadualdoClienteFornecedordestaNota1Click();
    /// "Ajustar Nota de Importação" (enabled for natures beginning "3").
    bool PopAjustarNotadeImportacaoClick();
    /// "Alterar Descrição do Item".
    bool AlterarDescriodoItem1Click();

private:
    JanelaFaturaLogica& j_;
};

} // namespace krav
