#pragma once
// The document list's pop-up menu of the invoice window: which items it
// enables for the current document, and the commands of its own (the
// client's receivables and registry data, the analysis certificate and the
// delivery marks). The items that hand over to the NF-e panel's buttons run
// those buttons' actions (acoes_nfe_fatura.h).

#include <QString>

namespace krav {

class JanelaFaturaLogica;

/// What the pop-up reads of the current document.
struct DocumentoPopupNotas {
    QString chaveAcesso, protocolo, sistema, natOper;
    bool anulada = false;
    bool retornoCanhoto = false;
};

/// The items the pop-up enables; the others keep their own state.
struct EstadoPopupNotas {
    bool consultarNfe = false;     ///< "Consultar Dados da Nota Eletrônica"
    bool gerarNfe = false;         ///< "Gerar Nota Fiscal Eletrônica"
    bool anular = false;           ///< "Anular e Cancelar Nota Fiscal"
    bool certificado = false;      ///< "Imprime Certificação de Analise Quimica"
    bool ajustarImportacao = false; ///< "Ajustar Nota de Importação"
    bool marcarEntregue = false;   ///< "Marcar como Entregue"
    bool marcarNaoEntregue = false; ///< "Marcar como NÃO Entregue"
    bool operator==(const EstadoPopupNotas&) const = default;
};

/// The enabling rules in their order: the NF-e manager configured (its
/// configuration file in the configured folder), the certificate parameter
/// and the delivery right (true when rights are off).
EstadoPopupNotas regrasPopupNotas(const DocumentoPopupNotas& d, bool gerenciadorNfe, bool certificadoLigado,
                                  bool direitoCanhoto);

/// The receivables inquiry's system for a document's nature: "1"
/// (payables) when the nature, compared as text, sorts before "500".
QString sistemaDuplicataDaNatureza(const QString& natOper);

/// The audit text of a delivery mark.
QString textoAuditoriaEntrega(bool entregue, const QString& numNota, const QString& tipoNota, const QString& codClifor,
                              const QString& nomeClifor, const QString& natOper, const QString& chaveAcesso);

/// The pop-up's commands on the window's logic and its list's current
/// document.
class PopupListaNotas {
public:
    explicit PopupListaNotas(JanelaFaturaLogica& j) : j_(j) {}

    /// `PopGridPopup`: the enabling of the current document.
    EstadoPopupNotas PopGridPopup();
    /// "Consulta Duplicatas": the receivables inquiry on the client, modal.
    /// False when refused or not registered.
    bool ConsultaDuplicatas1Click();
    /// "Consulta Ficha Cadastral": the client's registry data, not modal.
    bool ConsultaFichaCadastral1Click();
    /// "Imprime Certificação de Analise Quimica": the checks, then the
    /// certificate form, not modal.
    bool PopEmiteCertAnaliseQuimicaNfClick();
    /// "Marcar como Entregue" (true) or "Marcar como NÃO Entregue": the
    /// header's lock first (a refusal changes nothing), then the mark and
    /// its audit row in one transaction. True when written.
    bool marcaEntrega(bool entregue);
    bool PopMarcarComoENTREGUEClick() { return marcaEntrega(true); }
    bool PopMarcarComoNAO_ENTREGUEClick() { return marcaEntrega(false); }

private:
    JanelaFaturaLogica& j_;
};

} // namespace krav
