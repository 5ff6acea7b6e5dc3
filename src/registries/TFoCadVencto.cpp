/*
 * Keeps the payment terms: the form configuration with its twelve pairs of days and percentage,
 * the proposal of a new code, and a save that adds an audit trail and a copy for the other
 * databases. The configuration names the fields by number (VCT_VENC1, VCT_PERC1 and so on), and
 * the audit text reads them back by the same pattern. After the frame's save succeeds, the logic
 * writes the audit rows from the current record and then replicates, so that record must still be
 * the saved one.
 */
#include "registries/TFoCadVencto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_movped.h"
#include "registries/replicacao_cadastros.h"
#include "services/log_sistema.h"

namespace krav {

namespace {

// The number of field pairs in the table; the configuration and the audit text both loop up to it,
// so a change needs the matching VCT_VENC and VCT_PERC fields.
constexpr int Parcelas = 12;
constexpr int ParcelasNaGrade = 10;

/// "<prefix><description> Dias: " and the instalments' field texts joined by "-".
QString textoParcelas(DataSet& t, const QString& prefixo, const char* campo)
{
    // All twelve fields are joined, used or not, so the place in the text tells the instalment:
    // the third part is that of VCT_VENC3 or VCT_PERC3.
    QStringList partes;
    for (int i = 1; i <= Parcelas; ++i)
        partes << t[QString::fromLatin1(campo) + QString::number(i)].DisplayText();
    return prefixo + t[QStringLiteral("Descricao")].DisplayText() + QStringLiteral(" Dias: ") + partes.join(QLatin1Char('-'));
}

} // namespace

ConfigCadastro configVencto()
{
    registraTabelasMovPed();
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadVencto");
    c.nomeForm = QStringLiteral("FoCadVencto");
    c.titulo = QStringLiteral("Cadastro de Vencimentos");
    c.tabela = QStringLiteral("Vencto");
    c.campoFilial = QStringLiteral("Filial");
    // The list shows every branch's terms, which is why codigoProposto looks across branches too.
    c.listaTodasFiliais = true;
    c.campoCodigo = QStringLiteral("Vct_Codigo");
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.mensagemExiste = QStringLiteral("Vencimento ja existe");
    c.campoFoco = QStringLiteral("VCT_VENC1");
    c.senhaAbertura = 60;
    c.momentoSenha = MomentoSenha::NaPrimeiraPintura;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste vencimento ?");
    c.camposCopia = {QStringLiteral("Filial"), QStringLiteral("Vct_Codigo")};

    c.campos.push_back(colunaGrade(QStringLiteral("Vct_Codigo"), 0, QStringLiteral("Codigo")));
    CampoCadastro descricao;
    descricao.campo = QStringLiteral("Descricao");
    descricao.controle = QStringLiteral("EdDescricao");
    descricao.rotulo = QStringLiteral("Descrição");
    descricao.posicaoGrade = 1;
    descricao.tituloGrade = QStringLiteral("Descricao");
    c.campos.push_back(descricao);
    for (int i = 1; i <= Parcelas; ++i) {
        const QString n = QString::number(i);
        CampoCadastro dias;
        dias.campo = QStringLiteral("VCT_VENC") + n;
        dias.controle = QStringLiteral("EdDias") + n;
        dias.rotulo = n;
        dias.grupo = QStringLiteral("Dias");
        // Copied before the grid settings are made, so the pair shares its label and, for
        // instalments 11 and 12, both keep the default of having no grid position.
        CampoCadastro perc = dias;
        perc.campo = QStringLiteral("VCT_PERC") + n;
        perc.controle = QStringLiteral("EdPerc") + n;
        perc.grupo = QStringLiteral("Percentual");
        if (i <= ParcelasNaGrade) {
            // Code and description hold columns 0 and 1, and each pair takes the next two:
            // instalment 1 gets 2 and 3, instalment 10 gets 20 and 21. Instalments 11 and 12 can
            // be edited but have no column.
            dias.posicaoGrade = 2 * i;
            dias.tituloGrade = QStringLiteral("Dias ") + n;
            perc.posicaoGrade = 2 * i + 1;
            perc.tituloGrade = QStringLiteral("Perc ") + n;
        }
        c.campos.push_back(dias);
        c.campos.push_back(perc);
    }
    for (const auto& [campo, controle, rotulo] : {std::tuple{"VCT_PACRES", "EdAcrescimo", "% Acrescimo"},
                                                  std::tuple{"VCT_PDESC", "EdDesconto", "% Desconto"}}) {
        CampoCadastro e;
        e.campo = QString::fromLatin1(campo);
        e.controle = QString::fromLatin1(controle);
        e.rotulo = QString::fromLatin1(rotulo);
        c.campos.push_back(e);
    }
    return c;
}

VenctoLogica::VenctoLogica(Banco* banco) : CadastroLogica(comProposta<VenctoLogica>(configVencto()), banco) {}

int VenctoLogica::codigoProposto()
{
    // Takes the row with the highest branch and, within it, the highest code. With codes up to 9
    // in branch 1 and up to 4 in branch 2 it gives 5; an empty table reads as 0 and gives 1.
    Banco& b = Tabela.banco();
    const QVariant ultimo = b.escalar(QStringLiteral("SELECT %2 FROM %1 ORDER BY %3 DESC, %2 DESC LIMIT 1")
                                          .arg(b.nomeSql(QStringLiteral("Vencto")), b.nomeSql(QStringLiteral("Vct_Codigo")),
                                               b.nomeSql(QStringLiteral("Filial"))));
    return ultimo.toInt() + 1;
}

bool VenctoLogica::validaGravacao()
{
    if (Tabela[QStringLiteral("Descricao")].AsString().trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Favor informar descrição para este vencimento!"));
        return false;
    }
    return true;
}

bool VenctoLogica::BotaoGravarClick()
{
    // Kept before the frame's save, because the audit text depends on the mode the save began in
    // and Modo may have changed by the time it returns.
    const QString modo = Modo;
    if (!CadastroLogica::BotaoGravarClick())
        return false;
    // Written once the row is saved: a refused post leaves no audit row.
    const bool inclusao = modo == QLatin1String("I");
    const QString prefixo = inclusao ? QStringLiteral("Inclusao de Vencimento ") : QStringLiteral("Edição de Vencimento ");
    const QString acao = inclusao ? QStringLiteral("I") : QStringLiteral("E");
    const Contexto& c = contexto();
    // Two audit rows for each save, the days first and then the percentages, with the same prefix
    // and action.
    for (const char* campo : {"VCT_VENC", "VCT_PERC"})
        GravaLogSistema(c.FilialAtual, config().nomeForm, acao, c.UsuarioAtual, QString(), textoParcelas(Tabela, prefixo, campo));
    const QStringList destinos = DestinoFilialCompartilhada();
    if (!destinos.isEmpty()) {
        Banco& b = Tabela.banco();
        // Only the code is the key here, without the branch, so the rows of every branch that
        // carry this code are copied. With no destination the rows are not even gathered.
        ReplicaLinhas(b, LinhasDeTabela::comChave(b, QStringLiteral("Vencto"), {QStringLiteral("Vct_Codigo")},
                                                   {Tabela[QStringLiteral("Vct_Codigo")].AsInteger()}),
                      destinos);
    }
    return true;
}

TFoCadVencto::TFoCadVencto(QWidget* parent) : FormCadastro(std::make_unique<VenctoLogica>(), parent) {}

} // namespace krav
