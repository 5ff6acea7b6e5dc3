/*
 * Runs the sellers' registry on the generic registry frame: one configuration describes table,
 * searches, audit texts and edits, and the logic adds what is particular to sellers. A new code is
 * proposed from the highest one of the current branch, and a typed password is hashed into the row
 * while the save is being validated. After a successful save the seller's branch 1 row is copied
 * to other databases, and after a successful delete those copies may be removed. Both steps wait
 * for the base class to succeed, so a refused or failed operation leaves the copies alone.
 */
#include "registries/TFoCadastroVendedores.h"

#include "core/dialogos.h"

#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "registries/replicacao_cadastros.h"
#include "registries/tabelas_fiscais.h"
#include "services/hash_senha.h"
#include "services/usuarios.h"

namespace krav {

namespace {

const QString kTabela = QStringLiteral("Vendedor");
// This edit has no table field behind it, so the control name is the only link between its
// configuration and validaGravacao().
const QString kSenha = QStringLiteral("EdSenha");
/// The copies always carry branch 1's seller, whatever the current branch.
constexpr int FilialCopiada = 1;

// Gives the part of the audit text after the prefix, which already ends in "|Filial ". An include
// then reads like "Inclusão de Vendedor |Filial 1 |Nome ANA |Com 5 |Banco 33".
QString partesVendedor(CadastroLogica& l)
{
    auto t = [&](const char* campo) { return l.Tabela[QString::fromLatin1(campo)].DisplayText(); };
    return t("Filial") + QStringLiteral(" |Nome ") + t("NOME_VENDE") + QStringLiteral(" |Com ") + t("COMISSAO")
        + QStringLiteral(" |Banco ") + t("Cod_Banco");
}

// Names the rows by key, for the copy after a save and the removal after a delete alike, so both
// address the same seller. For code 12 the key is (1, 12), even when the screen works in branch 3.
LinhasDeTabela linhasCopiadas(Banco& b, const QVariant& codigo)
{
    return LinhasDeTabela::comChave(b, kTabela, {QStringLiteral("Filial"), QStringLiteral("Cod_Vende")}, {FilialCopiada, codigo});
}

} // namespace

ConfigCadastro configVendedores()
{
    // Table registration comes before the configuration is put together, since that refers to
    // Vendedor and to the Banco look-up by name.
    registraTabelasClifor();
    registraTabelasFiscais();
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadastroVendedores");
    c.nomeForm = QStringLiteral("FoCadastroVendedores");
    c.titulo = QStringLiteral("Cadastro de Vendedores");
    c.tabela = kTabela;
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = QStringLiteral("Cod_Vende");
    c.campoFoco = QStringLiteral("NOME_VENDE");
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.mensagemExiste = QStringLiteral("Codigo ja existe");
    c.avisaCodigoInvalido = [](const QString& resposta) { dialogos().mostra(QStringLiteral("Codigo invalido:") + resposta); };
    c.senhaAbertura = 33;
    c.momentoSenha = MomentoSenha::NaExibicao;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste vendedor ?");
    c.janelaAuditoria = QStringLiteral("FoCadastroVendedores");
    c.textoAuditoria = textosAuditoria(QStringLiteral("Inclusão de Vendedor |Filial "), QStringLiteral("Edição de Vendedor |Filial "),
                                       QStringLiteral("Exclusão de Vendedor |Filial "),
                                       [](CadastroLogica& l, const QString&) { return partesVendedor(l); });
    c.camposCopia = {QStringLiteral("Filial"), QStringLiteral("Cod_Vende")};
    c.barraPesquisa = true;
    // The name search upper-cases what was typed, so "ana" seeks "ANA".
    c.ordens = {
        {QStringLiteral("Codigo"), QString(), QStringLiteral("Codigo"), chaveInteira, {}, {}},
        {QStringLiteral("Nome"), QStringLiteral("Nome"), QStringLiteral("Nome"),
         [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t.toUpper()}; }, {}, {}},
    };

    // Branch and code are grid columns only, at positions 0 and 1. The entries below continue with
    // 2 to 4 for name, IRRF and commission, so a new column must not reuse a number.
    c.campos.push_back(colunaGrade(QStringLiteral("Filial"), 0));
    c.campos.push_back(colunaGrade(QStringLiteral("Cod_Vende"), 1, QStringLiteral("Codigo")));
    struct Entrada {
        const char* campo;
        const char* controle;
        const char* rotulo;
        // Entries that give no grid position keep -1 and have no column in the list.
        int grade = -1;
        const char* titulo = "";
    };
    const Entrada entradas[] = {
        {"NOME_VENDE", "EdNome", "Nome", 2, "Nome"}, {"CALC_IRPF", "CbIrrf", "I.R.R.F.", 3, "Irrf"},
        {"COMISSAO", "EdComissao", "Comissão", 4, "Comissão"}, {"Valor_Venda", "EdValorVenda", "Valor Venda"},
        {"Comis_Superior", "EdMaiorComissao", "Maior Comissao"}, {"UltiPedido", "EdUltimoPedido", "Ultimo Pedido"},
        {"Desconto", "EdDesconto", "Desconto"}, {"FatorComis", "EdFator", "Fator"},
        {"Cod_Vend2", "EdBalconista", "Balconista"}, {"Loja", "EdLoja", "Loja"},
        {"Cod_Banco", "CbBanco", "Banco"}, {"Agencia", "EdAgencia", "Agência"}, {"DVAgencia", "EdDvAgencia", "-"},
        {"Conta", "EdConta", "Conta"}, {"Email", "EdEmail", "Email"}, {"", "EdSenha", "Senha"},
        {"UsuarioAssociado", "EdUsuario", "Usuário Associado"}, {"NivelUsuario", "EdNivel", "Nível Usuário"},
        {"Observacao", "EdObservacao", "Observação"},
    };
    for (const Entrada& e : entradas) {
        CampoCadastro cc;
        cc.campo = QString::fromLatin1(e.campo);
        cc.controle = QString::fromLatin1(e.controle);
        cc.rotulo = QString::fromUtf8(e.rotulo);
        cc.posicaoGrade = e.grade;
        cc.tituloGrade = QString::fromUtf8(e.titulo);
        // The password entry has an empty campo, so its text lives in the edit alone, hidden while
        // typed and limited to 10 characters. The hash reaches the field Senha separately, in
        // validaGravacao().
        if (cc.controle == kSenha) {
            cc.buffer = true;
            cc.oculto = true;
            cc.tamanho = 10;
        } else if (cc.campo == QLatin1String("Cod_Banco")) {
            cc.tipo = TipoControle::ComboLookup;
            cc.grupo = QStringLiteral(" Banco ");
            cc.tabelaLookup = QStringLiteral("Banco");
            cc.chaveLookup = QStringLiteral("Cod_Banco");
            cc.descricaoLookup = QStringLiteral("NOME");
        } else if (cc.campo == QLatin1String("Agencia") || cc.campo == QLatin1String("DVAgencia")
                   || cc.campo == QLatin1String("Conta")) {
            cc.grupo = QStringLiteral(" Banco ");
            // The check digit sits beside the branch number with "-" as its caption, so the pair
            // reads like 1234 - 5.
            cc.mesmaLinha = cc.campo == QLatin1String("DVAgencia");
        } else if (cc.campo == QLatin1String("CALC_IRPF")) {
            cc.tipo = TipoControle::ComboFixo;
            cc.opcoes = {{QStringLiteral("S"), QStringLiteral("S")}, {QStringLiteral("N"), QStringLiteral("N")}};
        }
        c.campos.push_back(cc);
    }
    return c;
}

namespace {
// The code proposal belongs to VendedoresLogica and is added here, which leaves configVendedores()
// as the plain description of the registry.
ConfigCadastro configDaTela() { return comProposta<VendedoresLogica>(configVendedores()); }
} // namespace

VendedoresLogica::VendedoresLogica(Banco* banco) : CadastroLogica(configUnica<configDaTela>(), banco) {}

// Highest code of the current branch plus one: after 57 comes 58, and gaps left by deleted sellers
// are not filled. With no sellers MAX gives NULL, which toInt() turns into 0, so the first code is
// 1. The number is not reserved by being proposed.
int VendedoresLogica::codigoProposto()
{
    Banco& b = Tabela.banco();
    return b.escalar(QStringLiteral("SELECT MAX(%2) FROM %1 WHERE %3 = ?")
                         .arg(b.nomeSql(kTabela), b.nomeSql(QStringLiteral("Cod_Vende")), b.nomeSql(QStringLiteral("Filial"))),
                     {contexto().FilialAtual})
               .toInt()
        + 1;
}

// Never refuses the save; its work is to put the hash into the row, which has to happen before the
// row is written.
bool VendedoresLogica::validaGravacao()
{
    // An empty password edit keeps the stored one.
    const QString senha = valor(kSenha).toString();
    if (!senha.isEmpty())
        Tabela[QStringLiteral("Senha")].SetAsString(HashSenha(senha, FormaSenha::Exata));
    return true;
}

bool VendedoresLogica::BotaoGravarClick()
{
    if (!CadastroLogica::BotaoGravarClick())
        return false;
    Banco& b = Tabela.banco();
    // Reached only after the local save succeeded; the code is read from the row just saved. The
    // copies go to the branch stores or the shared branch database, a target that deletion leaves
    // out.
    ReplicaLinhas(b, linhasCopiadas(b, Tabela[QStringLiteral("Cod_Vende")].Value()), DestinosLojasOuFilialCompartilhada());
    return true;
}

bool VendedoresLogica::BotaoExcluirClick()
{
    // Read before the delete, because afterwards the cursor no longer stands on this seller and
    // the copies of another one would be removed. With an inactive or empty table the code stays a
    // null value.
    const QVariant codigo = Tabela.Active() && !Tabela.IsEmpty() ? Tabela[QStringLiteral("Cod_Vende")].Value() : QVariant();
    if (!CadastroLogica::BotaoExcluirClick())
        return false;
    // The shared branch database keeps its seller.
    if (copiaUsuariosParaLojas(contexto().FatModNf))
        ExcluiReplicas(linhasCopiadas(Tabela.banco(), codigo), DiretoriosLojasUsuarios());
    return true;
}

TFoCadastroVendedores::TFoCadastroVendedores(QWidget* parent) : FormCadastro(std::make_unique<VendedoresLogica>(), parent)
{
    // Needed here although the base class has its own construction: a virtual call made in a base
    // constructor does not reach this class's override, so the edit panel is hidden explicitly at
    // the start.
    estadoMudou(false);
}

// The edit panel shows only while a seller is being included or altered; otherwise it is hidden.
void TFoCadastroVendedores::estadoMudou(bool editando) { PainelEdicao->setVisible(editando); }

} // namespace krav
