/*
 * Sets up a registry of import tax rates by country of origin, limited to one product. The
 * configuration describes the table, the panel, the grid and the audit texts, and the logic class
 * adds what depends on the product. The product number given to the window reaches the logic,
 * which uses it both to filter the rows and to fill a new one, so a row just included belongs to
 * the list on screen. Before a save the logic checks the country and the rate and reports the
 * problems together.
 */
#include "products/TFoCadImpostoImportacaoPorOrigem.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/modulos/dm_clifor.h"
#include "products/tabelas_estoque.h"

namespace krav {

ConfigCadastro configImpostoImportacao()
{
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadImpostoImportacaoPorOrigem");
    c.nomeForm = QStringLiteral("FoCadImpostoImportacaoPorOrigem");
    c.titulo = QStringLiteral("Tirvel - Imposto de Importação Por Origem (País) :");
    c.tabela = QStringLiteral("ALIQBASE_Importacao");
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = QStringLiteral("CodPais");
    c.codigoNumerico = false;
    c.codigoNoPainel = true;
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.campoFoco = QStringLiteral("DbeCodPais");
    c.perguntaExcluir = QStringLiteral("Confirma exclusao do registro");
    c.janelaAuditoria = QStringLiteral("FoCadImpostoImportacaoPorOrigem");
    // The country is read from the row the table stands on when the text is asked for. Action "I"
    // on country "105" gives "Inclusão de Aliquota de Imp de Importação  |Pais 105"; an action
    // other than the three gives an empty text.
    c.textoAuditoria = [](CadastroLogica& l, const QString& acao) {
        const QString pais = QStringLiteral("de Aliquota de Imp de Importação  |Pais ") + l.Tabela[QStringLiteral("CodPais")].AsString();
        if (acao == QLatin1String("I"))
            return QStringLiteral("Inclusão ") + pais;
        if (acao == QLatin1String("E"))
            return QStringLiteral("Alteração ") + pais;
        if (acao == QLatin1String("X"))
            return QStringLiteral("Exclusão ") + pais;
        return QString();
    };
    c.enterProximoControle = true;
    c.modal = true;
    const auto coluna = [&](const char* campo, int posicao, const char* titulo) {
        c.campos.push_back(colunaGrade(QString::fromLatin1(campo), posicao, QString::fromUtf8(titulo)));
    };
    coluna("Filial", 0, "Filial");
    coluna("Cod_Reduz", 1, "Codigo");
    coluna("Operacao", 3, "Operacao");
    const QString grupo = QStringLiteral("Dados do Imposto de Acordo com o País e Tipo de Operação:");
    // The reference returned points into c.campos, so finish with it before another entry is
    // added, which may move the elements.
    const auto entrada = [&](const char* controle, const char* rotulo, const char* campo, int posicao) -> CampoCadastro& {
        CampoCadastro e;
        e.campo = QString::fromLatin1(campo);
        e.controle = QString::fromLatin1(controle);
        e.rotulo = QString::fromUtf8(rotulo);
        e.grupo = grupo;
        e.posicaoGrade = posicao;
        c.campos.push_back(e);
        return c.campos.back();
    };
    entrada("DbeCodPais", "Pais", "CodPais", 2);
    // Picking a country's name sets its code.
    CampoCadastro& nome = entrada("DblPais", "Nome País", "CodPais", -1);
    // This control shares CodPais with the edit above: PAISES is searched by CODIGO and shown by
    // NOME. Position -1 keeps it out of the grid, where the code already has column 2.
    nome.tipo = TipoControle::ComboLookup;
    nome.tabelaLookup = QStringLiteral("PAISES");
    nome.chaveLookup = QStringLiteral("CODIGO");
    nome.descricaoLookup = QStringLiteral("NOME");
    entrada("DbeImpImp", "% Imp Importação", "PercImpImportacao", 4);
    coluna("NomePais", 5, "Nome Pais");
    return c;
}

// The comma expression declares the tables before the configuration and the base class are built.
ImpostoImportacaoLogica::ImpostoImportacaoLogica(int produto, Banco* banco)
    : CadastroLogica((registraTabelasEstoque(), registraTabelasClifor(), configImpostoImportacao()), banco), produto_(produto)
{
    // Supplies the NomePais column that the configuration places in the grid: the name is looked
    // up from CodPais and is not a column of the rate table.
    Tabela.AdicionaLookup(QStringLiteral("NomePais"), TipoCampo::String, 60, QStringLiteral("CodPais"),
                          QStringLiteral("PAISES"), QStringLiteral("CODIGO"), QStringLiteral("NOME"));
}

void ImpostoImportacaoLogica::filtroExtra(QString& condicao, QVariantList& valores)
{
    // "Filial = ?" becomes "Filial = ? AND Cod_Reduz = ?". The product is appended last in the
    // values because its placeholder is the last one.
    condicao = condicao.isEmpty() ? QStringLiteral("Cod_Reduz = ?") : condicao + QStringLiteral(" AND Cod_Reduz = ?");
    valores << produto_;
}

void ImpostoImportacaoLogica::novoRegistro()
{
    // Neither field has a panel entry, so both are filled here; without the product number the new
    // row would fall outside the filter.
    Tabela[QStringLiteral("Cod_Reduz")].SetAsInteger(produto_);
    Tabela[QStringLiteral("Operacao")].SetAsString(QStringLiteral("I"));
}

bool ImpostoImportacaoLogica::validaGravacao()
{
    const QString pais = Tabela[QStringLiteral("CodPais")].AsString().trimmed();
    QStringList erros;
    if (pais.isEmpty())
        erros << QStringLiteral(" Codigo do Pais em branco");
    Banco& b = Tabela.banco();
    b.garanteTabela(QStringLiteral("PAISES"));
    // A blank code skips the query and adds this message as well, so a row with neither country
    // nor rate lists three errors. A code with no row in PAISES gives this one alone if the rate
    // is filled.
    if (pais.isEmpty() || !b.escalar(QStringLiteral("SELECT NOME FROM PAISES WHERE CODIGO = ?"), {pais}).isValid())
        erros << QStringLiteral(" Nome do Pais em branco");
    // Tests for null, not for zero: a rate of 0 passes.
    if (Tabela[QStringLiteral("PercImpImportacao")].IsNull())
        erros << QStringLiteral(" Aliquota em branco");
    if (erros.isEmpty())
        return true;
    QString texto = QStringLiteral("Erros encontrados impedem a gravação do registro : \n\n");
    for (const QString& e : erros)
        texto += QLatin1Char('\n') + e;
    texto += QStringLiteral("\n\nFavor conferir e tentar novamente");
    dialogos().erro(texto);
    return false;
}

TFoCadImpostoImportacaoPorOrigem::TFoCadImpostoImportacaoPorOrigem(int produto, QWidget* parent)
    : FormCadastro(std::make_unique<ImpostoImportacaoLogica>(produto), parent)
{
}

} // namespace krav
