/*
 * Configures the common registry screen for the Estado table. configEstados gathers the settings,
 * rights, audit texts and edits, and TFoCadEstados wraps them in a plain CadastroLogica, with no
 * check of its own before a save. partesEstado supplies the row's values to the audit entries for
 * inclusion, change and deletion, through a callback that reads the logic's current row.
 */
#include "registries/TFoCadEstados.h"

#include "data/modulos/dm_movped.h"

namespace krav {

namespace {

/// The row's parts every audit text of the screen ends with (display texts).
QString partesEstado(CadastroLogica& l)
{
    auto t = [&](const char* campo) { return l.Tabela[QString::fromLatin1(campo)].DisplayText(); };
    // For SP and Sao Paulo the text begins "SP |Sao Paulo||Icms Ent = "; the double bar leaves an
    // empty part between the name and the rates.
    return t("ESTADO") + QStringLiteral(" |") + t("DESCRICAO") + QStringLiteral("|") + QStringLiteral("|Icms Ent = ")
        + t("ICMS_ENT") + QStringLiteral("|Icms Sai = ") + t("ICMS_SAI") + QStringLiteral("|Reg Fiscal = ") + t("REGIAOFISC")
        + QStringLiteral("|Aliq Interest ST = ") + t("PercIcms") + QStringLiteral("|St = ") + t("Subst_Trib");
}

} // namespace

ConfigCadastro configEstados()
{
    registraTabelasMovPed();
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadEstados");
    c.nomeForm = QStringLiteral("FoCadEstados");
    c.titulo = QStringLiteral("Tirvel - Cadastro de Estados");
    c.tabela = QStringLiteral("Estado");
    c.campoCodigo = QStringLiteral("ESTADO");
    // The key is the abbreviation itself, so it has to be handled as text.
    c.codigoNumerico = false;
    c.codigoSemCaixa = true;
    c.rotuloNovo = QStringLiteral("Sigla");
    c.mensagemExiste = QStringLiteral("Estado ja existe");
    c.campoFoco = QStringLiteral("DESCRICAO");
    c.direitoIncluir = QStringLiteral("IncEstado");
    c.direitoAlterar = QStringLiteral("EditarEstado");
    c.direitoExcluir = QStringLiteral("ExcluirEstado");
    // Saving a change and deleting each carry a password number besides their right; including has
    // the right alone.
    c.senhaGravarAlteracao = 49;
    c.senhaExcluir = 50;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste estado ?");
    c.janelaAuditoria = QStringLiteral("FoCadEstados");
    c.textoAuditoria = textosAuditoria(QStringLiteral("Inclusão estado | "), QStringLiteral("Edição de estado | "),
                                       QStringLiteral("Exclusão estado : | "),
                                       [](CadastroLogica& l, const QString&) { return partesEstado(l); });
    c.areaAjuda = QStringLiteral("Fiscal");
    c.enterProximoControle = true;
    c.enterColunaGrade = true;

    c.campos.push_back(colunaGrade(QStringLiteral("ESTADO"), 0, QStringLiteral("Uf")));
    // Returns a pointer to the element inside c.campos. A later append may move the elements, so
    // use the pointer in the same statement, as the tax-substitution line does.
    auto campo = [&](const char* nome, const char* controle, const char* rotulo, int grade, const char* titulo) {
        CampoCadastro e;
        e.campo = QString::fromLatin1(nome);
        e.controle = QString::fromLatin1(controle);
        // Labels and titles hold accents and need UTF-8, while field and control names are plain
        // ASCII.
        e.rotulo = QString::fromUtf8(rotulo);
        e.posicaoGrade = grade;
        e.tituloGrade = QString::fromUtf8(titulo);
        c.campos.push_back(e);
        return &c.campos.back();
    };
    campo("DESCRICAO", "EdNome", "Nome", 1, "Nome");
    campo("ICMS_ENT", "EdIcmsEnt", "Icms Entrada", 2, "Icms Entrada");
    campo("ICMS_SAI", "EdIcmsSai", "Icms Saida", 3, "Icms Saida");
    campo("REGIAOFISC", "EdRegiao", "Regiao Fiscal", 4, "Região Fiscal");
    campo("PercIcms", "EdPercIcms", "% de ICMS Interestadual (ST)", 5, "% Icms Interestadual (para ST)");
    // Changed after the append because the helper leaves the control kind at its default.
    campo("Subst_Trib", "CheckSubstTrib", "Substituição Tributária", 6, "Substituição Tributaria")->tipo = TipoControle::Check;
    return c;
}

TFoCadEstados::TFoCadEstados(QWidget* parent) : FormCadastro(std::make_unique<CadastroLogica>(configEstados()), parent) {}

} // namespace krav
