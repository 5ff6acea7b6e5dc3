/*
 * Sets up the deposit registry as a configuration for the common frame and adds the one thing
 * special to it, tax fields that unlock according to the branch. FormShow reads the branch's
 * taxation mode into a flag, and the "porDeposito" rule of the configuration reads that flag
 * through the logic object. The window only looks up the controls the frame built, using the same
 * names as the configuration. Registration of the product area's screens is also done here, so
 * that they can be created by class name.
 */
#include "products/TFoCadDeposito.h"
#include "products/formularios_precos.h"
#include "products/TFoCadProduto.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "data/modulos/dm_filial.h"
#include "products/TFoCadNivel.h"
#include "products/TFoFichadeEstoque.h"
#include "products/TfoCadMarkup.h"
#include "products/TfoConsSaldosPorProduto.h"
#include "products/TfoConsultaMovProduto.h"
#include "products/tabelas_produtos.h"
#include "ui/check_dados.h"
#include "ui/edit_dados.h"


namespace krav {

ConfigCadastro configDeposito()
{
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadDeposito");
    c.nomeForm = QStringLiteral("FoCadDeposito");
    c.titulo = QStringLiteral("Cadastro de Depositos");
    c.tabela = QStringLiteral("DEPOSITO");
    c.indice = QStringLiteral("Nome");
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = QStringLiteral("Cod_Deposi");
    c.campoFoco = QStringLiteral("DESC_DEPOS");
    c.estilo = EstiloInclusao::ChavePostada;
    c.mensagemExiste = QStringLiteral("Codigo ja existe");
    c.senhaAbertura = 137;
    c.momentoSenha = MomentoSenha::NaExibicao;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste deposito ?");

    // Appends a field and returns a pointer into the vector. The next push_back may move the
    // elements, so the pointer is good only for immediate use, as with the check box below. Fields
    // given a group also get the "porDeposito" rule, which ties the whole tax panel to one
    // condition.
    auto campo = [&](const char* nome, const char* controle, const char* rotulo, const QString& grupo, int grade,
                     const char* titulo = "") {
        CampoCadastro e;
        e.campo = QString::fromLatin1(nome);
        e.controle = QString::fromLatin1(controle);
        e.rotulo = QString::fromLatin1(rotulo);
        e.grupo = grupo;
        e.posicaoGrade = grade;
        e.tituloGrade = QString::fromLatin1(titulo);
        if (!grupo.isEmpty())
            e.habilitado = QStringLiteral("porDeposito");
        c.campos.push_back(e);
        return &c.campos.back();
    };
    // The code appears as a grid column and has no edit control among the fields declared here.
    c.campos.push_back(colunaGrade(QStringLiteral("Cod_Deposi"), 0, QStringLiteral("Codigo")));
    campo("DESC_DEPOS", "EditNome", "Nome", QString(), 1);
    campo("AbateSaldo", "CheckAbateSaldo", "Abate Saldo na Baixa", QString(), -1)->tipo = TipoControle::Check;
    const QString tributos = QStringLiteral("[PainelTributos]");
    // The grid position is independent of the order of declaration: Base de Calculo is declared
    // before both rates but takes position 6, after Aliquota Cupom at 4 and Aliquota Icms at 5.
    campo("Subst_Trib", "EditSubstTrib", "Substituicao Tributaria", tributos, 2, "Subst. Tributaria");
    campo("Nao_Trib", "EditNaoTrib", "Nao Tributado", tributos, 3);
    campo("BaseIcms", "EditBaseIcms", "Base de Calculo", tributos, 6);
    campo("Aliquota", "EditAliquota", "Aliquota Icms", tributos, 5);
    campo("AliqCupom", "EditAliqCupom", "Aliquota Cupom", tributos, 4);
    // The tax fields are shown always and edited only where the branch
    // takes its tax data from the deposit.
    c.regras[QStringLiteral("porDeposito")] = [](const CadastroLogica& l) {
        // The cast holds only while this configuration is used with a DepositoLogica or a class
        // derived from it; another kind of logic must not be given this rule.
        return static_cast<const DepositoLogica&>(l).tributaPorDeposito();
    };
    return c;
}

// The comma expression registers the product tables before the base constructor is entered, and
// then passes the configuration on.
DepositoLogica::DepositoLogica(ConfigCadastro cfg, Banco* banco) : CadastroLogica((registraTabelasProdutos(), std::move(cfg)), banco)
{
}

bool DepositoLogica::FormShow()
{
    // When the frame refuses to open, the mode is not read and the flag keeps its previous value.
    if (!CadastroLogica::FormShow())
        return false;
    // The branch table has to be in the catalogue before the lookup below, and garanteTabela gets
    // that definition before the table is queried.
    registraTabelasFilial();
    Banco& b = Tabela.banco();
    const DefTabela& filial = Catalogo::global().obtem(QStringLiteral("Filial"));
    b.garanteTabela(filial);
    // Table and column names come from the catalogue through nomeSql, while the current branch is
    // bound as a value.
    const QVariant modo = b.escalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(b.nomeSql(filial.campo(QStringLiteral("TIPOTRIBUT"))->nome),
                                             b.nomeSql(filial.nome), b.nomeSql(filial.campo(QStringLiteral("Filial"))->nome)),
                                    {contexto().FilialAtual});
    // Blanks around the stored value are ignored, but the case is not: "DP " unlocks the fields
    // and "dp" does not. A null mode reads as empty text, so the fields stay locked.
    porDeposito_ = modo.toString().trimmed() == QLatin1String("DP");
    // The flag has just changed, after the frame's own opening steps, so listeners are told again
    // to bring the controls into line with the rule. The callback may be unset.
    if (aoMudarEstado)
        aoMudarEstado();
    return true;
}

TFoCadDeposito::TFoCadDeposito(QWidget* parent) : TFoCadDeposito(std::make_unique<DepositoLogica>(), parent) {}

TFoCadDeposito::TFoCadDeposito(std::unique_ptr<DepositoLogica> logica, QWidget* parent)
    : FormCadastro(std::move(logica), parent)
{
    // These names must match the ones in configDeposito. The cast gives null when a control is
    // missing or of another type, so renaming one there without changing it here leaves a null
    // member.
    EditNome = qobject_cast<EditDados*>(controle(QStringLiteral("EditNome")));
    CheckAbateSaldo = qobject_cast<CheckDados*>(controle(QStringLiteral("CheckAbateSaldo")));
    PainelTributos = findChild<QWidget*>(QStringLiteral("PainelTributos"));
    EditSubstTrib = qobject_cast<EditDados*>(controle(QStringLiteral("EditSubstTrib")));
    EditNaoTrib = qobject_cast<EditDados*>(controle(QStringLiteral("EditNaoTrib")));
    EditBaseIcms = qobject_cast<EditDados*>(controle(QStringLiteral("EditBaseIcms")));
    EditAliquota = qobject_cast<EditDados*>(controle(QStringLiteral("EditAliquota")));
    EditAliqCupom = qobject_cast<EditDados*>(controle(QStringLiteral("EditAliqCupom")));
}

void registraFormulariosProdutos()
{
    // Each entry pairs a class name with a function that builds a new window when called; nothing
    // is created at registration.
    formularios().registra(QStringLiteral("TFoCadDeposito"), [] { return new TFoCadDeposito; });
    formularios().registra(QStringLiteral("TfoConsultaMovProduto"), [] { return new TfoConsultaMovProduto; });
    formularios().registra(QStringLiteral("TfoConsSaldosPorProduto"), [] { return new TfoConsSaldosPorProduto; });
    formularios().registra(QStringLiteral("TFoFichadeEstoque"), [] { return new TFoFichadeEstoque; });
    formularios().registra(QStringLiteral("TfoCadMarkup"), [] { return new TfoCadMarkup; });
    formularios().registra(QStringLiteral("TfoConsFichaEstoque2"), [] { return new TfoConsFichaEstoque2; });
    registraFormularioCadProduto();
    registraFormulariosNiveis();
    registraFormulariosPrecos();
}

} // namespace krav
