/*
 * Holds the logic of the client registry's detail lists (children, contacts, addresses, phones and
 * e-mails) and of its client picker. Each list's function starts from config, which sees that the
 * tables are defined and names the master and ordinal fields, then adds its own texts and
 * callbacks. Saving an e-mail of type "0" also offers it to the client's own row, through the
 * handler given to defineEmailNaTela or else directly in the table. SelecaoEmails keeps marks and
 * their count in step, while EscolhaClienteLogica keeps one table whose index, range and filter
 * change only in ordena.
 */
#include "registries/listas_clifor.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_movped.h"

#include <QDate>

namespace krav {

void defineTabelasListasClifor()
{
    // The static's initializer runs once per process, so every config call may come through here
    // at no further cost.
    static const bool feito = [] {
        registraTabelasClifor();
        defineSeAusente(tabelaCompacta(QStringLiteral("CttCliFo"),
                                       QStringLiteral("Filial:I;Cod_CliFor:I;Sequencia:SI;Nome:S40;Cargo:S20;"
                                                      "Telefone:S15;Celular:S15;Email:S50;Aniversario:S4"),
                                       QStringLiteral("Filial;Cod_CliFor;Sequencia")));
        defineSeAusente(tabelaCompacta(QStringLiteral("ObserCli"), QStringLiteral("Filial:I;Cod_CliFor:I;Observacao:M"),
                                       QStringLiteral("Filial;Cod_CliFor")));
        registraTabelasMovPed(); // Endereco, shared with the invoice's order lines
        defineSeAusente(tabelaCompacta(QStringLiteral("Telefone"),
                                       QStringLiteral("Filial:I;Cod_Clifor:I;Cod_End:I;Codigo:I;Fone:S15;Contato:S20"),
                                       QStringLiteral("Filial;Cod_Clifor;Cod_End;Codigo")));
        return true;
    }();
    (void)feito;
}

namespace {

// The client's code field is passed in because its name differs between tables: Cod_Clifor,
// Cod_CliFor or Cliente.
ConfigListaDetalhe config(const char* tabela, const char* cliente, const char* ordinal)
{
    defineTabelasListasClifor();
    ConfigListaDetalhe c;
    c.tabela = QString::fromLatin1(tabela);
    c.camposMestre = {QStringLiteral("Filial"), QString::fromLatin1(cliente)};
    c.campoOrdinal = QString::fromLatin1(ordinal);
    return c;
}

// A variable that is set but empty counts as not set, so it cannot blank the default.
QString ambiente(const char* nome, const QString& padrao)
{
    const QString v = qEnvironmentVariable(nome);
    return v.isEmpty() ? padrao : v;
}

// A local static is built on first use, so it does not depend on the order in which other files'
// globals are built.
EmailNaTela& emailNaTela()
{
    static EmailNaTela f;
    return f;
}

} // namespace

ConfigListaDetalhe configFilhos()
{
    ConfigListaDetalhe c = config("Filhos", "Cod_Clifor", "Numero");
    c.postaAoIncluir = true; // a child is saved with its number at once
    // The numbering and checks before a post stay in the client data module; the list only
    // forwards the record to its handler.
    c.antesGravar = [](DataSet& d) { DMClifor().TFilhosBeforePost(d); };
    return c;
}

ConfigListaDetalhe configContatos()
{
    ConfigListaDetalhe c = config("CttCliFo", "Cod_CliFor", "Sequencia");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão do registro");
    return c;
}

ConfigListaDetalhe configEnderecos()
{
    ConfigListaDetalhe c = config("Endereco", "Cod_Clifor", "Codigo");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão do registro?");
    c.camposCopia = CamposCopiaEndereco;
    return c;
}

ConfigListaDetalhe configTelefones()
{
    ConfigListaDetalhe c = config("Telefone", "Cod_Clifor", "Codigo");
    // Phones belong to one address of the client, so the address code joins the master fields.
    // Together with Codigo they form the table's whole key; without it the phones of all addresses
    // would fall into one list.
    c.camposMestre.append(QStringLiteral("Cod_End"));
    c.perguntaExcluir = QStringLiteral("Confirma exclusão do registro?");
    c.camposCopia = CamposCopiaTelefone;
    return c;
}

QString localSacramentoPadrao()
{
    return ambiente("KRAV_SACRAMENTO_LOCAL", QStringLiteral("Novo Hamburgo"));
}

QString igrejaSacramentoPadrao()
{
    return ambiente("KRAV_SACRAMENTO_IGREJA", QStringLiteral("Telvona Burisca"));
}

// Must run while the date field is still null: once it holds a date nothing is touched, so a place
// and church already entered survive a later change of date. On a null date both are overwritten
// with the defaults.
void entraDataSacramento(DataSet& filho, const QString& campoData)
{
    if (!filho[campoData].IsNull())
        return;
    // The three-letter prefix links the date to its companion fields: a name starting with "BT_"
    // fills BT_LOCAL and BT_IGREJA.
    const QString prefixo = campoData.left(3); // "BT_", "PC_", "CR_"
    filho[prefixo + QStringLiteral("LOCAL")].SetAsString(localSacramentoPadrao());
    filho[prefixo + QStringLiteral("IGREJA")].SetAsString(igrejaSacramentoPadrao());
}

// ---- e-mail addresses -----------------------------------------------------------

QString palavraTipoEmail(const QString& tipo)
{
    // The position in the list is the stored digit: "0" gives CLIENTE, "4" gives OUTROS, and "5"
    // or a blank gives an empty text. The length test rejects forms that toInt accepts, such as
    // "01" or "+1".
    static const QStringList palavras{QStringLiteral("CLIENTE"), QStringLiteral("CONTADOR"), QStringLiteral("VENDEDOR"),
                                      QStringLiteral("COMPRADOR"), QStringLiteral("OUTROS")};
    bool ok = false;
    const int i = tipo.toInt(&ok);
    return ok && tipo.size() == 1 && i >= 0 && i < palavras.size() ? palavras[i] : QString();
}

// Returns the handler that was in place, so a caller can put it back when it is done.
EmailNaTela defineEmailNaTela(EmailNaTela f)
{
    return std::exchange(emailNaTela(), std::move(f));
}

namespace {

/// The registry row's e-mail, when empty, gets the address; true when it did.
bool copiaParaCliente(Banco& b, int filial, int cliente, const QString& email)
{
    // A handler, when set, decides alone and its answer is returned as is; the table below is then
    // not opened.
    if (const EmailNaTela& naTela = emailNaTela())
        return naTela(filial, cliente, email);
    Table clifor(QStringLiteral("Clifor"), &b);
    clifor.Open();
    // The key is tested first, so the e-mail is read only once the client's row has been found. A
    // missing client and an address already present both end here with nothing written.
    if (!clifor.FindKey({filial, cliente}) || !clifor[QStringLiteral("E_Mail")].AsString().isEmpty())
        return false;
    clifor.Edit();
    clifor[QStringLiteral("E_Mail")].SetAsString(email);
    clifor.Post();
    return true;
}

} // namespace

ConfigListaDetalhe configEmailsClifor()
{
    ConfigListaDetalhe c = config("Nfe_email_clientes", "Cliente", "Ordem");
    // The text returned is the message to show; an empty one means the record is accepted.
    c.valida = [](DataSet& d) {
        return d[QStringLiteral("Tipo")].AsString().isEmpty() ? QStringLiteral("Selecione o tipo de cadastro...") : QString();
    };
    c.antesGravar = [](DataSet& d) { d[QStringLiteral("Dt_manutencao")].SetAsDate(QDate::currentDate()); };
    c.depoisGravar = [](DataSet& d, bool) {
        if (d[QStringLiteral("Tipo")].AsString() != QLatin1String("0"))
            return;
        // A database error in the copy is shown here and goes no further, so it does not reach the
        // list as a failure of the e-mail row itself.
        try {
            if (copiaParaCliente(d.banco(), int(d[QStringLiteral("Filial")].AsInteger()),
                                 int(d[QStringLiteral("Cliente")].AsInteger()), d[QStringLiteral("Email")].AsString()))
                dialogos().mostra(QStringLiteral("O email também foi adicionado ao cadastro do cliente!!!"));
        } catch (const ErroBanco& e) {
            dialogos().erro(e.mensagem());
        }
    };
    return c;
}

// Starts afresh on each call: earlier rows and marks are dropped, and the count returns to zero
// with them. The range has the same branch and client at both ends, so only that client's
// addresses are read.
void SelecaoEmails::monta(Banco& banco, int filial, int cliente)
{
    defineTabelasListasClifor();
    linhas_.clear();
    marcados_ = 0;
    Table t(QStringLiteral("Nfe_email_clientes"), &banco);
    t.SetRange({filial, cliente}, {filial, cliente});
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
        linhas_.push_back({false, int(t[QStringLiteral("Ordem")].AsInteger()), t[QStringLiteral("Nome")].AsString(),
                           t[QStringLiteral("Email")].AsString(), palavraTipoEmail(t[QStringLiteral("Tipo")].AsString())});
}

// The count moves by one with each flip, so it stays equal to the number of marked rows as long as
// marks change only here. An index outside the list is ignored.
void SelecaoEmails::alterna(int i)
{
    if (i < 0 || i >= int(linhas_.size()))
        return;
    Linha& l = linhas_[size_t(i)];
    l.selecionar = !l.selecionar;
    marcados_ += l.selecionar ? 1 : -1;
}

// Follows the order of the list, not the order of marking, and gives an empty text when nothing is
// marked.
QString SelecaoEmails::resultado() const
{
    QStringList r;
    for (const Linha& l : linhas_)
        if (l.selecionar)
            r << l.email;
    return r.join(QLatin1Char(';'));
}

// ---- client picker ---------------------------------------------------------------

EscolhaClienteLogica::EscolhaClienteLogica(int filial, Banco* banco)
    : filial_(filial), clientes_(QStringLiteral("Clifor"), banco)
{
    // Runs before the table is first opened, which happens only in ordena.
    registraTabelasClifor();
}

void EscolhaClienteLogica::ordena(Ordem o)
{
    // Asking for the order already in use leaves the table alone, so its position is kept.
    if (o == ordem_)
        return;
    ordem_ = o;
    // The table is closed while index, range and filter change; with Ordem::Nenhuma it stays
    // closed.
    clientes_.Close();
    if (o == Ordem::Nenhuma)
        return;
    if (o == Ordem::Codigo) {
        clientes_.SetIndexFieldNames(QStringLiteral("Filial;Cod_Clifor"));
        clientes_.SetRange({filial_}, {filial_});
        if (limite_ > 0)
            clientes_.SetFilter(QStringLiteral("Cod_Clifor < ?"), {limite_});
        // Also switches off the filter that the name order may have left on. A limit above zero is
        // exclusive: with 5000, code 4999 is the last one listed.
        clientes_.SetFiltered(limite_ > 0);
    } else {
        // The range belongs to the branch and code index, so in name order the filter has to keep
        // the list to the branch.
        clientes_.CancelRange();
        clientes_.SetIndexName(QStringLiteral("Nome do Cliente/Fornecedo"));
        if (limite_ > 0)
            clientes_.SetFilter(QStringLiteral("Filial = ? AND Cod_Clifor < ?"), {filial_, limite_});
        else
            clientes_.SetFilter(QStringLiteral("Filial = ?"), {filial_});
        clientes_.SetFiltered(true);
    }
    clientes_.Open();
}

bool EscolhaClienteLogica::buscaCodigo(const QString& texto)
{
    // The text is converted before the order changes, so a blank or non-numeric entry returns
    // false and leaves the table as it was.
    bool ok = false;
    const qint64 codigo = texto.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    ordena(Ordem::Codigo);
    return clientes_.FindKey({filial_, codigo});
}

bool EscolhaClienteLogica::buscaNome(const QString& texto)
{
    ordena(Ordem::Nome);
    // FindNearest can stop on a name that does not match, so the prefix is checked afterwards:
    // "SIL" landing on "SILVA" succeeds, landing on "SOUZA" fails although the cursor stays there.
    // A blank text matches whatever row it lands on.
    clientes_.FindNearest({texto});
    return !clientes_.Eof()
           && clientes_[QStringLiteral("NOME")].AsString().startsWith(texto, Qt::CaseInsensitive);
}

QVariantList EscolhaClienteLogica::atual()
{
    // Tested first because the table is closed until a first order is chosen; an empty list tells
    // the caller that there is no client to take.
    if (!clientes_.Active() || clientes_.IsEmpty())
        return {};
    return {clientes_[QStringLiteral("Filial")].Value(), clientes_[QStringLiteral("Cod_Clifor")].Value()};
}

} // namespace krav
