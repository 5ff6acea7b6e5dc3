/*
 * Describes the markup registry to the common registry frame and adds the few steps that are its
 * own. configMarkup builds the whole description as data: table, key fields, audit texts, search
 * orders and one entry per control. MarkupLogica passes it to its base class, and the window is
 * the frame running over that logic. Through the overrides a new record gets its code and dates,
 * and a save puts the description in upper case and renews the maintenance date.
 */
#include "products/TfoCadMarkup.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "products/tabelas_produtos.h"

#include <QDate>

namespace krav {

ConfigCadastro configMarkup()
{
    ConfigCadastro c;
    c.classe = QStringLiteral("TfoCadMarkup");
    c.nomeForm = QStringLiteral("foCadMarkup");
    c.titulo = QStringLiteral("Cadastro e Consulta de Markup :");
    c.tabela = QStringLiteral("Markup");
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = QStringLiteral("Codigo_Markup");
    c.codigoNoPainel = true;
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.campoFoco = QStringLiteral("DbeDescricao");
    c.perguntaExcluir = QStringLiteral("Tem certeza que deseja remover o registro de markup deste produto?");
    c.janelaAuditoria = QStringLiteral("foCadMarkup");
    // Builds the audit line from the record Tabela stands on at the time of the call, so it has to
    // run while that record is still current. For action "E" on code 7, VAREJO, it gives "Edição
    // de Markup  |Codigo 7 |Descrição VAREJO". An action other than I, E or X gives an empty text.
    c.textoAuditoria = [](CadastroLogica& l, const QString& acao) {
        const QString resto = QStringLiteral("de Markup  |Codigo ") + l.Tabela[QStringLiteral("Codigo_Markup")].AsString()
            + QStringLiteral(" |Descrição ") + l.Tabela[QStringLiteral("Descricao")].AsString();
        if (acao == QLatin1String("I"))
            return QStringLiteral("Inclusão ") + resto;
        if (acao == QLatin1String("E"))
            return QStringLiteral("Edição ") + resto;
        if (acao == QLatin1String("X"))
            return QStringLiteral("Exclusão ") + resto;
        return QString();
    };
    c.enterProximoControle = true;
    c.enterColunaGrade = true;
    c.modal = true;
    c.ordens = {
        {QStringLiteral("Codigo"), QString(), QStringLiteral("Codigo"),
         [](const QString& t) -> std::optional<QVariantList> {
             // Text that is not a whole number yields no key at all instead of a search for code
             // 0: " 12 " gives 12, "12a" gives nullopt.
             bool ok = false;
             const int n = t.trimmed().toInt(&ok);
             if (!ok)
                 return std::nullopt;
             return QVariantList{n};
         },
         {}},
        {QStringLiteral("Descrição"), QStringLiteral("Descricao"), QStringLiteral("Descrição"),
         [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t.toUpper()}; }, {}},
    };
    // Shown but kept by the calculation, not typed here.
    const QStringList somenteLeitura = {"IcmsEntrada", "Subst_Trib", "Pis", "Cofins", "IcmsDebito", "Comissoes",
                                        "DtCadastro", "DtManutencao"};
    // grade becomes posicaoGrade: the six fields numbered 0 to 5 run from Filial to DtManutencao,
    // and the others carry -1.
    struct Entrada {
        const char* campo;
        const char* controle;
        const char* rotulo;
        int grade;
    };
    const Entrada entradas[] = {
        {"Filial", "DbeFilial", "Filial", 0},           {"Codigo_Markup", "DbeCodigo", "Codigo", 1},
        {"Descricao", "DbeDescricao", "Descricao", 2},  {"Per_Desconto1", "DbeDesconto1", "% Desconto 1", -1},
        {"Per_Desconto2", "DbeDesconto2", "% Desconto 2", -1}, {"Per_Desconto3", "DbeDesconto3", "% Desconto 3", -1},
        {"Per_Desconto4", "DbeDesconto4", "% Desconto 4", -1}, {"Per_Desconto5", "DbeDesconto5", "% Desconto 5", -1},
        {"IcmsEntrada", "DbeIcmsEntrada", "% Icms Entrada", -1}, {"Ipi", "DbeIpi", "Ipi", -1},
        {"Subst_Trib", "DbeSubstTrib", "Subst_Trib", -1}, {"Dif_Icms", "DbeDifIcms", "Dif. Icms", -1},
        {"Pis", "DbePis", "Pis", -1},                   {"Cofins", "DbeCofins", "Cofins", -1},
        {"IcmsDebito", "DbeIcmsDebito", "Icms Debito", -1}, {"Frete", "DbeFrete", "Frete", -1},
        {"Comissoes", "DbeComissoes", "Comissoes", -1}, {"MargemLucro", "DBEdit15", "Margem Lucro", 3},
        {"DtCadastro", "DbeDtCadastro", "Dt Cadastro", 4}, {"DtManutencao", "DbeDtManutencao", "Dt Manutencao", 5},
    };
    for (const Entrada& e : entradas) {
        CampoCadastro cc;
        cc.campo = QString::fromLatin1(e.campo);
        cc.controle = QString::fromLatin1(e.controle);
        cc.rotulo = QString::fromLatin1(e.rotulo);
        cc.posicaoGrade = e.grade;
        // The match is by exact field name, so a name in somenteLeitura must be spelled as in
        // entradas or its control stays editable.
        cc.somenteLeitura = cc.campo == QLatin1String("Filial") || somenteLeitura.contains(cc.campo);
        if (cc.campo == QLatin1String("Descricao"))
            cc.caixa = Caixa::Maiuscula;
        c.campos.push_back(cc);
    }
    // Added by hand because an Entrada row has no place for a control type or for options. The
    // single option pairs its text with the value 1.
    CampoCadastro modelo;
    modelo.campo = QStringLiteral("ModeloCalculo");
    modelo.controle = QStringLiteral("RgModeloCalculo");
    modelo.rotulo = QStringLiteral("Modelo de Calculo");
    modelo.tipo = TipoControle::Radio;
    modelo.opcoes = {{QStringLiteral("Preco de Entrada - (Descontos) + Ipi + Icms Entr. + Frete + Margem"), 1}};
    c.campos.push_back(modelo);
    return c;
}

// The comma operator runs registraTabelasProdutos first and discards its result, so the product
// tables are registered before the base class receives the configuration.
MarkupLogica::MarkupLogica(Banco* banco) : CadastroLogica((registraTabelasProdutos(), configMarkup()), banco) {}

// MAX over no rows is NULL, which COALESCE turns into 0. Codes 1, 2 and 5 give 6: gaps are not
// filled again.
int MarkupLogica::proximoCodigo()
{
    Banco& b = Tabela.banco();
    return b.escalar(QStringLiteral("SELECT COALESCE(MAX(Codigo_Markup), 0) + 1 FROM Markup WHERE Filial = ?"),
                     {contexto().FilialAtual})
        .toInt();
}

// Both dates start as today, but a later save renews only DtManutencao, so DtCadastro keeps the
// day of creation.
void MarkupLogica::novoRegistro()
{
    Tabela[QStringLiteral("Codigo_Markup")].SetAsInteger(proximoCodigo());
    Tabela[QStringLiteral("DtCadastro")].SetAsDate(QDate::currentDate());
    Tabela[QStringLiteral("DtManutencao")].SetAsDate(QDate::currentDate());
}

// Adjusts the record in place and returns true, so it vetoes no save. The search by description
// upper-cases what is typed, and a description stored in mixed case could be missed there.
bool MarkupLogica::validaGravacao()
{
    Tabela[QStringLiteral("Descricao")].SetAsString(Tabela[QStringLiteral("Descricao")].AsString().toUpper());
    Tabela[QStringLiteral("DtManutencao")].SetAsDate(QDate::currentDate());
    return true;
}

TfoCadMarkup::TfoCadMarkup(QWidget* parent) : FormCadastro(std::make_unique<MarkupLogica>(), parent) {}

} // namespace krav
