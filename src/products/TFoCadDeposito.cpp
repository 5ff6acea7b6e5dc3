#include "products/TFoCadDeposito.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "data/modulos/dm_filial.h"
#include "products/tabelas_produtos.h"
#include "ui/check_dados.h"
#include "ui/edit_dados.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>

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
    c.colunasGrade = {QStringLiteral("Cod_Deposi"), QStringLiteral("DESC_DEPOS"), QStringLiteral("Subst_Trib"),
                      QStringLiteral("Nao_Trib"), QStringLiteral("AliqCupom"), QStringLiteral("Aliquota"),
                      QStringLiteral("BaseIcms")};
    c.campoFoco = QStringLiteral("DESC_DEPOS");
    c.estilo = EstiloInclusao::ChavePostada;
    c.mensagemExiste = QStringLiteral("Codigo ja existe");
    c.senhaAbertura = 137;
    c.momentoSenha = MomentoSenha::NaExibicao;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste deposito ?");
    return c;
}

DepositoLogica::DepositoLogica(ConfigCadastro cfg, Banco* banco) : CadastroLogica((registraTabelasProdutos(), std::move(cfg)), banco)
{
    Tabela.AfterOpen = [](DataSet& ds) {
        ds[QStringLiteral("Cod_Deposi")].DisplayLabel = QStringLiteral("Codigo");
        ds[QStringLiteral("DESC_DEPOS")].DisplayLabel = QStringLiteral("Nome");
        ds[QStringLiteral("Subst_Trib")].DisplayLabel = QStringLiteral("Subst. Tributaria");
        ds[QStringLiteral("Nao_Trib")].DisplayLabel = QStringLiteral("Nao Tributado");
        ds[QStringLiteral("AliqCupom")].DisplayLabel = QStringLiteral("Aliquota Cupom");
        ds[QStringLiteral("Aliquota")].DisplayLabel = QStringLiteral("Aliquota Icms");
        ds[QStringLiteral("BaseIcms")].DisplayLabel = QStringLiteral("Base de Calculo");
    };
}

bool DepositoLogica::FormShow()
{
    if (!CadastroLogica::FormShow())
        return false;
    registraTabelasFilial();
    Banco& b = Tabela.banco();
    const DefTabela& filial = Catalogo::global().obtem(QStringLiteral("Filial"));
    b.garanteTabela(filial);
    const QVariant modo = b.escalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(b.nomeSql(filial.campo(QStringLiteral("TIPOTRIBUT"))->nome),
                                             b.nomeSql(filial.nome), b.nomeSql(filial.campo(QStringLiteral("Filial"))->nome)),
                                    {contexto().FilialAtual});
    porDeposito_ = modo.toString().trimmed() == QLatin1String("DP");
    if (aoMudarEstado)
        aoMudarEstado();
    return true;
}

TFoCadDeposito::TFoCadDeposito(QWidget* parent) : TFoCadDeposito(std::make_unique<DepositoLogica>(), parent) {}

TFoCadDeposito::TFoCadDeposito(std::unique_ptr<DepositoLogica> logica, QWidget* parent)
    : FormCadastro(std::move(logica), parent)
{
    Table* t = &this->logica().Tabela;
    auto edit = [&](const QString& campo, const char* nome, QWidget* pai) {
        auto* e = new EditDados(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(t);
        e->setDataField(campo);
        return e;
    };
    auto* painel = new QHBoxLayout(PainelEdicao);
    auto* dados = new QFormLayout;
    EditNome = edit(QStringLiteral("DESC_DEPOS"), "EditNome", PainelEdicao);
    dados->addRow(QStringLiteral("Nome"), EditNome);
    CheckAbateSaldo = new CheckDados(QStringLiteral("Abate Saldo na Baixa"), PainelEdicao);
    CheckAbateSaldo->setObjectName(QStringLiteral("CheckAbateSaldo"));
    CheckAbateSaldo->setDataSource(t);
    CheckAbateSaldo->setDataField(QStringLiteral("AbateSaldo"));
    dados->addRow(QString(), CheckAbateSaldo);
    painel->addLayout(dados);

    auto* grupo = new QGroupBox(PainelEdicao);
    PainelTributos = grupo;
    PainelTributos->setObjectName(QStringLiteral("PainelTributos"));
    auto* trib = new QFormLayout(grupo);
    EditSubstTrib = edit(QStringLiteral("Subst_Trib"), "EditSubstTrib", grupo);
    EditNaoTrib = edit(QStringLiteral("Nao_Trib"), "EditNaoTrib", grupo);
    EditBaseIcms = edit(QStringLiteral("BaseIcms"), "EditBaseIcms", grupo);
    EditAliquota = edit(QStringLiteral("Aliquota"), "EditAliquota", grupo);
    EditAliqCupom = edit(QStringLiteral("AliqCupom"), "EditAliqCupom", grupo);
    trib->addRow(QStringLiteral("Substituicao Tributaria"), EditSubstTrib);
    trib->addRow(QStringLiteral("Nao Tributado"), EditNaoTrib);
    trib->addRow(QStringLiteral("Base de Calculo"), EditBaseIcms);
    trib->addRow(QStringLiteral("Aliquota Icms"), EditAliquota);
    trib->addRow(QStringLiteral("Aliquota Cupom"), EditAliqCupom);
    painel->addWidget(grupo);
    mostraEstado();
}

void TFoCadDeposito::estadoMudou(bool editando)
{
    // The tax fields are shown always and edited only where the branch
    // takes its tax data from the deposit.
    PainelTributos->setEnabled(editando && deposito().tributaPorDeposito());
}

void registraFormulariosProdutos()
{
    formularios().registra(QStringLiteral("TFoCadDeposito"), [] { return new TFoCadDeposito; });
}

} // namespace krav
