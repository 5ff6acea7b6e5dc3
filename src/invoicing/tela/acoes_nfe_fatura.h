#pragma once
// The invoice screen's electronic-invoice actions: the buttons of its
// "Nota Fiscal" / "Eletrônica" panel, the items of the list's pop-up
// "NF-e : Opções" and of the item list's pop-up, the NF-e logo, the
// read-only release and the referenced key's "?" button. They live in the
// NF-e area, which fills these hooks at start-up; until then each is empty
// and the window leaves its control disabled.

#include <QString>
#include <functional>
#include <vector>

namespace krav {

class MovFaturaLogica;

/// Which pop-up items are enabled, worked out when the pop-up opens.
struct EstadoMenuNfe {
    bool consultar = false; ///< "Consultar Dados da Nota Eletrônica"
    bool gerar = false;     ///< "Gerar Nota Fiscal Eletrônica"
    bool anular = false;    ///< "Anular e Cancelar Nota Fiscal"
};

struct AcoesNfeFatura {
    using Acao = std::function<void(MovFaturaLogica&)>;
    Acao GerarNfe;           ///< `btnGerarNfe`
    Acao ConsultaNfe;        ///< `btnConsultaNfe`
    Acao ImprimeDanfe;       ///< `btnImprimeDanfeNfe`
    Acao EnviarEmail;        ///< `btnEnviarEmailNfe`
    Acao BuscaAutUso;        ///< `btnBuscaAutUsoNfe`
    Acao Sincronizar;        ///< `btnSincronizarNfe`
    Acao InutilizaNumeros;   ///< `btnInutilizaNumNfe`
    Acao AnularCancelar;     ///< `btnAnularCancelarNfe`
    Acao RemoverChave;       ///< "Remover Chave de Acesso e Protocolo"
    Acao ProgramaNfe;        ///< `Image1`, the NF-e logo
    Acao EstornoNfe;         ///< `BotaoEstornoNFe`
    Acao GerarCCe;           ///< `JvXPButton2`
    Acao ImportarItensXml;   ///< "Importar Itens de Arquivo Xml" of the item list
    /// "Imprimir" of a document with a key: the DANFE question.
    Acao PerguntaDanfe;
    /// The referenced key's "?" (`DbeNfeReferenciada`).
    Acao PesquisaNfeReferenciada;
    /// `TirarReadOnly` (Ctrl+Alt+E): true when granted; the handler has
    /// then called TelaMovFatura::liberaEdicaoGrades.
    std::function<bool(MovFaturaLogica&)> LiberaGrades;
    /// The pop-up opens.
    std::function<EstadoMenuNfe(MovFaturaLogica&)> estadoMenu;
};
AcoesNfeFatura& acoesNfeFatura();

/// One control of the panel or item of a pop-up and the action it runs.
struct ControleNfe {
    const char* nome;        ///< objectName
    const char16_t* legenda; ///< caption
    AcoesNfeFatura::Acao AcoesNfeFatura::*acao;
};
/// The panel's buttons, in their order.
const std::vector<ControleNfe>& botoesNfe();
/// The items of "NF-e : Opções", in their order.
const std::vector<ControleNfe>& itensMenuNfe();

} // namespace krav
