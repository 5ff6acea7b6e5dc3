/*
 * Copies the invoice under the list's cursor into another company's database. The command saves
 * the document's key, resets the list and finds the document again, then checks the right, asks
 * for confirmation and gets a destination. The destination must pass the parameter's list, exist
 * in the company table, have data and differ from the current database before ClonaNotaFiscal is
 * called. Destination and result travel through the shared Contexto: EmpresaDestinoCopia is set
 * here, and NumeroNotaClonada tells whether a copy was made.
 */
#include "invoicing/tela/clonagem_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/identidade_banco.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/lista_notas.h"
#include "services/copia.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QLineEdit>

#include <algorithm>

namespace krav {

std::optional<std::vector<int>> empresasDisponiveisClonagem(const QString& parametro)
{
    std::vector<int> codigos;
    // Blank text gives an engaged but empty list, which means no restriction; callers must keep it
    // apart from nullopt, which means the text is malformed.
    if (parametro.trimmed().isEmpty())
        return codigos;
    // One bad piece rejects the whole text: "1, 3" gives {1, 3}, while "1,,3" or a trailing comma
    // gives nullopt, because an empty piece doesn't convert to a number.
    for (const QString& parte : parametro.split(QLatin1Char(','))) {
        bool ok = false;
        const int codigo = parte.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        codigos.push_back(codigo);
    }
    return codigos;
}

PedidoSelecaoMultipla pedidoEmpresasClonagem(const std::vector<int>& codigos)
{
    Banco& b = bancoInstalacao();
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("Empresa"), QStringLiteral("Codigo"), QStringLiteral("Nome"));
    p.maximo = 1;
    // With no codes the lookup keeps no Where part and so offers the whole company list.
    if (!codigos.empty()) {
        QStringList marcadores;
        // Marker and parameter name must match for the binding to work. Codes {2, 5} give " Where
        // Codigo in (:Emp0,:Emp1)" with Emp0 = 2 and Emp1 = 5.
        for (size_t k = 0; k < codigos.size(); ++k) {
            const QString nome = QStringLiteral("Emp%1").arg(k);
            marcadores << QLatin1Char(':') + nome;
            p.parametros.insert(nome, codigos[k]);
        }
        p.wherePart = QStringLiteral(" Where Codigo in (%1)").arg(marcadores.join(QLatin1Char(',')));
    }
    return p;
}

ClonagemNota::ClonagemNota(JanelaFaturaLogica& j) : j_(j)
{
    // The lookup needs a line edit to work on; this one is never shown and lives only for the
    // call. Being a replaceable function, the choice can be supplied without opening the window.
    escolheEmpresa = [](const PedidoSelecaoMultipla& p) {
        QLineEdit oculto;
        return PesquisaSelecaoMultipla(&bancoInstalacao(), p, &oculto);
    };
}

namespace {

/// The company row of `codigo` in the installation's list: its data
/// directory, or nothing.
std::optional<QString> diretorioDaEmpresa(int codigo)
{
    // Nothing means that no company has this code; a company found with a blank directory gives an
    // empty string, which the caller reports with a different message.
    Table emp(QStringLiteral("Empresa"), &bancoInstalacao());
    emp.Open();
    if (!emp.Locate(QStringLiteral("Codigo"), codigo))
        return std::nullopt;
    return emp[QStringLiteral("Diretorio")].AsString().trimmed();
}

} // namespace

bool ClonagemNota::ClonarNotaFiscalPOutraEmpresa1Click()
{
    // The table must be open, hold a row and be in browse state, so a document being inserted or
    // edited is never the source of a copy.
    Table& n = j_.dm.TNotas;
    if (!n.Active() || n.IsEmpty() || n.State() != dsBrowse)
        return false;
    Contexto& ctx = contexto();
    // 1, 2: the key kept; the list back on the branch, by number, no filter.
    const QVariantList chave{n[QStringLiteral("Filial")].AsInteger(), n[QStringLiteral("Tipo_Nota")].AsInteger(),
                             n[QStringLiteral("Num_Nota")].AsInteger(), n[QStringLiteral("Cod_Clifor")].AsInteger(),
                             n[QStringLiteral("DT_ENTRADA")].AsDate()};
    j_.aplicaFiltroLista(j_.filtroFilial());
    if (j_.lista) {
        ListaNotasLogica::Mudanca m;
        j_.lista->mudaOrdem(QStringLiteral("Nota"), {}, m);
    }
    // Both hooks are optional and are called only when set. They run before the search below,
    // which needs the document to be within the list's reach.
    if (j_.ordemMudou)
        j_.ordemMudou();
    if (j_.limpaFiltros)
        j_.limpaFiltros();
    // 3
    if (!n.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA"), chave)) {
        // The saved key no longer matches a row, so the command stops here instead of going on
        // with whichever document the cursor is on.
        dialogos().erro(QStringLiteral("Erro ao tentar localizar a nf para clonagem!"));
        return false;
    }
    // 4: with the rights off every user may clone.
    if (!j_.l.temPermissao(QStringLiteral("AcessoClonarNfEmpresaParaOutra"), true))
        return false;
    // 5
    if (dialogos().confirma(QStringLiteral("Confirma clonagem da nota ?")) != Botao::Sim)
        return false;
    // 6: only the companies the parameter lists; a list that is no list of
    // codes is told, not taken as "every company".
    ctx.EmpresaDestinoCopia.clear();
    const QString parametro = copiasTelaFatura().parametros.t(QStringLiteral("EmpresasDispClonagemEntreEmp"));
    // Three outcomes matter from here on: nullopt stops the command, an empty list allows any
    // company, and a filled list restricts both the lookup and the check after it.
    const std::optional<std::vector<int>> disponiveis = empresasDisponiveisClonagem(parametro);
    if (!disponiveis) {
        dialogos().erro(QStringLiteral("O parâmetro EmpresasDispClonagemEntreEmp (\"") + parametro
                        + QStringLiteral("\") deve trazer códigos de empresa separados por vírgula. Corrija-o para "
                                         "poder clonar a nota."));
        return false;
    }
    // A cancelled lookup and a blank pick both become an empty string and end the command without
    // a message.
    const QString escolhido = escolheEmpresa(pedidoEmpresasClonagem(*disponiveis)).value_or(QString()).trimmed();
    if (escolhido.isEmpty())
        return false;
    ctx.EmpresaDestinoCopia = escolhido;
    // 7: the destination is a company of the installation's list (one the
    // parameter allows) whose data exists; nothing else is written to.
    bool numero = false;
    const int codigo = escolhido.toInt(&numero);
    // The pick is checked again even though the lookup was already restricted, because
    // escolheEmpresa can be replaced and returns free text. With {2, 5} allowed, "7" and "abc" are
    // both refused.
    const bool permitida =
        numero && (disponiveis->empty() || std::find(disponiveis->begin(), disponiveis->end(), codigo) != disponiveis->end());
    // The company table is opened only for a permitted code; a forbidden code and an unknown one
    // both end in the message below.
    const std::optional<QString> diretorio = permitida ? diretorioDaEmpresa(codigo) : std::nullopt;
    if (!diretorio) {
        dialogos().erro(QStringLiteral("Erro ao selecionar empresa de destino!!!"));
        return false;
    }
    if (diretorio->isEmpty() || !existeBancoDoDiretorio(*diretorio)) {
        dialogos().erro(QStringLiteral("Os dados da empresa de destino não foram encontrados (") + lugarDoDiretorio(*diretorio)
                        + QStringLiteral("). Nada foi copiado."));
        return false;
    }
    // Compares databases, not company codes, so a different code whose directory leads to the
    // current database is refused too.
    if (eOBancoDoDiretorio(n.banco(), *diretorio)) {
        dialogos().erro(QStringLiteral("A empresa de destino é a empresa atual. Nada foi copiado."));
        return false;
    }
    // 8: same number and type, dated today; the stock history and the
    // system letter are asked.
    try {
        // The type is passed twice, as the source's and as the destination's, which is what keeps
        // it unchanged. The key comes from the saved values, while SISTEMA is read from the row
        // found again above.
        ClonaNotaFiscal(chave[0].toInt(), chave[1].toInt(), chave[2].toInt(), chave[3].toInt(), chave[1].toInt(),
                        chave[4].toDate(), QString(), n.banco(), *diretorio, n[QStringLiteral("SISTEMA")].AsString(), false,
                        true, true);
    } catch (const std::exception& e) {
        // Cleared so that a number left by the failed attempt isn't taken for a finished copy.
        ctx.NumeroNotaClonada.clear();
        dialogos().erro(QStringLiteral("A nota não foi clonada; nada foi copiado.\r") + QString::fromUtf8(e.what()));
        return false;
    }
    // 9: said only when a copy was made; the service told its refusal.
    if (ctx.NumeroNotaClonada.isEmpty())
        return false;
    dialogos().informa(QStringLiteral("Procedimento concluido!!!"));
    return true;
}

} // namespace krav
