/*
 * Describes the stamp registry as a ConfigCadastro and leaves the work to the common registry
 * classes. configCarimbo fills in the table, key, rights, texts and fields, and CarimboLogica
 * passes the result to CadastroLogica and adds a check before saving. TFoCadCarimbo creates that
 * logic and hands its ownership to FormCadastro.
 */
#include "registries/TFoCadCarimbo.h"

#include "core/dialogos.h"
#include "registries/tabelas_fiscais.h"

namespace krav {

ConfigCadastro configCarimbo()
{
    // The table declarations have to be in place before the logic built from this configuration
    // opens Carimbo.
    registraTabelasFiscais();
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadCarimbo");
    c.nomeForm = QStringLiteral("FoCadCarimbo");
    c.titulo = QStringLiteral("Tirvel - Cadastro de Carimbos - Textos pré definidos");
    c.tabela = QStringLiteral("Carimbo");
    c.campoCodigo = QStringLiteral("Car_Codigo");
    c.campoFoco = QStringLiteral("Descricao");
    c.estilo = EstiloInclusao::ChavePostada;
    c.mensagemExiste = QStringLiteral("Carimbo ja existe");
    // From the first include on, the list reads in description order.
    c.indiceAposProcura = QStringLiteral("Descricao");
    c.direitoIncluir = QStringLiteral("IncCarimbo");
    c.direitoAlterar = QStringLiteral("EditarCarimbo");
    c.direitoExcluir = QStringLiteral("ExcluirCarimbo");
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste carimbo ?");
    c.janelaAuditoria = QStringLiteral("FoCadCarimbo");
    c.textoAuditoria = textosAuditoria(QStringLiteral("Inclusao de carimbo | "), QStringLiteral("Edição de carimbo | "),
                                       QStringLiteral("Exclusão de carimbo | "), [](CadastroLogica& l, const QString&) {
                                           // Code 7 with a first line PAGO gives "7|Txt 1:PAGO";
                                           // lines two to six do not enter the audit text.
                                           return l.Tabela[QStringLiteral("Car_Codigo")].DisplayText() + QStringLiteral("|Txt 1:")
                                               + l.Tabela[QStringLiteral("CAR_DESC1")].DisplayText();
                                       });
    c.areaAjuda = QStringLiteral("Fiscal");
    c.enterProximoControle = true;
    c.guardaPosicao = true;

    c.campos.push_back(colunaGrade(QStringLiteral("Car_Codigo"), 0, QStringLiteral("Codigo")));
    CampoCadastro descricao;
    descricao.campo = QStringLiteral("Descricao");
    descricao.controle = QStringLiteral("EdDescricao");
    descricao.rotulo = QStringLiteral("Descrição :");
    descricao.posicaoGrade = 1;
    c.campos.push_back(descricao);
    for (int i = 1; i <= 6; ++i) {
        CampoCadastro linha;
        linha.campo = QStringLiteral("CAR_DESC%1").arg(i);
        linha.controle = QStringLiteral("EdLinha%1").arg(i);
        linha.rotulo = QStringLiteral("Linha %1").arg(i);
        linha.posicaoGrade = i <= 3 ? 1 + i : -1;
        c.campos.push_back(linha);
    }
    return c;
}

CarimboLogica::CarimboLogica(Banco* banco) : CadastroLogica(configCarimbo(), banco) {}

// Returning false refuses the save. The trim makes a description of blanks count as empty, while
// this check lets the six text lines be empty.
bool CarimboLogica::validaGravacao()
{
    if (Tabela[QStringLiteral("Descricao")].AsString().trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Informe a descrição do carimbo!"));
        return false;
    }
    return true;
}

TFoCadCarimbo::TFoCadCarimbo(QWidget* parent) : FormCadastro(std::make_unique<CarimboLogica>(), parent) {}

} // namespace krav
