#pragma once
// The client's detail lists, each a configuration of the detail-list frame
// (lista_detalhe.h): children, contacts, e-mail addresses, further
// addresses and their telephones; the e-mail selection list; the client
// picker the address and telephone screens start on.

#include "ui/lista_detalhe.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace krav {

class Banco;

/// Declares CttCliFo, ObserCli, Endereco and Telefone.
void defineTabelasListasClifor();

ConfigListaDetalhe configFilhos();
ConfigListaDetalhe configContatos();
ConfigListaDetalhe configEnderecos();
ConfigListaDetalhe configTelefones();

/// Copy-to-another-company keys of the address and telephone rows.
inline const QString CamposCopiaEndereco = QStringLiteral("Filial|Cod_Clifor|Codigo");
inline const QString CamposCopiaTelefone = QStringLiteral("Filial|Cod_Clifor|Cod_End|Codigo");

// ---- sacraments ---------------------------------------------------------------

/// The place and church a child's empty sacrament date proposes: settings
/// KRAV_SACRAMENTO_LOCAL and KRAV_SACRAMENTO_IGREJA.
QString localSacramentoPadrao();
QString igrejaSacramentoPadrao();
/// Entering a sacrament's date field ("BT_DATA", "PC_DATA", "CR_DATA"):
/// while the date is empty its place and church get the defaults.
void entraDataSacramento(DataSet& filho, const QString& campoData);

// ---- e-mail addresses -----------------------------------------------------------

/// "CLIENTE", "CONTADOR", ... for the stored kinds "0" to "4"; empty otherwise.
QString palavraTipoEmail(const QString& tipo);

/// A CLIENTE address also goes to the client's registry row when that row's
/// e-mail is empty. `naTela`, set while the client registry holds the client
/// in edit, fills the registry's own edit (true when it was empty) so the
/// registry's save writes it; without it the row is posted here.
using EmailNaTela = std::function<bool(int filial, int cliente, const QString& email)>;
EmailNaTela defineEmailNaTela(EmailNaTela f);

/// Empty kind refused, date of change set, CLIENTE copied as above.
ConfigListaDetalhe configEmailsClifor();

/// The ticked-address list of selection mode. Addresses and names keep
/// their full widths.
class SelecaoEmails {
public:
    struct Linha {
        bool selecionar = false;
        int codigo = 0;
        QString nome, email, tipo;
    };
    /// The client's rows in key order, unticked.
    void monta(Banco& banco, int filial, int cliente);
    const std::vector<Linha>& linhas() const { return linhas_; }
    void alterna(int i);
    int marcados() const { return marcados_; }
    /// The ticked addresses in list order, joined by ";".
    QString resultado() const;

private:
    std::vector<Linha> linhas_;
    int marcados_ = 0;
};

// ---- client picker ---------------------------------------------------------------

/// The current branch's clients in code or name order, with the two
/// searches of the address and telephone screens.
class EscolhaClienteLogica {
public:
    explicit EscolhaClienteLogica(int filial, Banco* banco = nullptr);
    Table& clientes() { return clientes_; }
    enum class Ordem { Nenhuma, Codigo, Nome };
    Ordem ordem() const { return ordem_; }
    void ordena(Ordem o);
    /// A whole number moves to that code; other text finds nothing.
    bool buscaCodigo(const QString& texto);
    /// The first name beginning with the text, ignoring case.
    bool buscaNome(const QString& texto);
    /// Branch and code of the current client (empty when there is none).
    QVariantList atual();
    /// Lists only codes below `limite` (0: every code); set before ordering.
    void limitaCodigo(int limite) { limite_ = limite; }

private:
    int filial_;
    int limite_ = 0;
    Table clientes_;
    Ordem ordem_ = Ordem::Nenhuma;
};

} // namespace krav
