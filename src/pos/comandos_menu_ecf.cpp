/*
 * Runs the menu's fiscal printer commands on the station's current printer. The report and cancel
 * commands go through impressoraDoMenu, which yields no printer when the configuration is absent
 * or the model is not in the list, and the command then ends silently. The rate load has its own
 * checks, because it must also decide whether the invoice screen enters coupon mode.
 */
#include "pos/comandos_menu_ecf.h"

#include "core/contexto.h"
#include "core/dialogos.h"

namespace krav {

bool modeloComComandosMenu(const QString& modelo)
{
    // The comparison is exact, so the name must arrive in capitals and without spaces around it.
    static const QStringList modelos = {QStringLiteral("SCHALTER2"), QStringLiteral("SCHALTER30"),
                                        QStringLiteral("BEMATECH"),  QStringLiteral("SWEDA"),
                                        QStringLiteral("DARUMA345"), QStringLiteral("FS600"),
                                        QStringLiteral("BEMAFI32"),  QStringLiteral("MP2100")};
    return modelos.contains(modelo);
}

namespace {
// The common start: port and model configured, and a model the menu drives.
ImpressoraFiscal* impressoraDoMenu()
{
    if (!ConfiguracaoEcfPresente())
        return nullptr;
    ImpressoraFiscal& imp = impressoraAtual();
    return modeloComComandosMenu(imp.modelo()) ? &imp : nullptr;
}
} // namespace

void MenuLeituraX()
{
    if (ImpressoraFiscal* imp = impressoraDoMenu())
        imp->leituraX(Origem::Menu);
}

void MenuReducaoZ(const AutorizaSenha& autoriza)
{
    ImpressoraFiscal* imp = impressoraDoMenu();
    if (!imp)
        return;
    // The password is asked only after a Yes, and the reduction is sent only when both agree.
    if (dialogos().confirma(QStringLiteral("Confirma emissão da reduçãoZ ?")) != Botao::Sim || !autoriza(73))
        return;
    imp->reducaoZ(Origem::Menu);
}

void MenuCancelaUltimoCupom()
{
    if (ImpressoraFiscal* imp = impressoraDoMenu())
        imp->cancelaCupom(Origem::Menu, Cancelamento::UltimoCupom);
}

void MenuFechaCupomAberto()
{
    if (ImpressoraFiscal* imp = impressoraDoMenu())
        imp->cancelaCupom(Origem::Menu, Cancelamento::CupomAberto);
}

void CadastraFormasPagamento(const QStringList& descricoes)
{
    ImpressoraFiscal& imp = impressoraAtual();
    if (modeloComComandosMenu(imp.modelo()))
        imp.programaFormasPagamento(descricoes);
}

bool CarregaAliquotasEcf(const QStringList& formasPagamento)
{
    AliquotasEcf& tabela = aliquotasEcf();
    // Emptied before any check, so a load that stops early leaves no rates of an earlier one.
    tabela.limpa();
    if (!ConfiguracaoEcfPresente() || !FechaDocumentosAbertos())
        return false;
    ImpressoraFiscal& imp = impressoraAtual();
    // A model outside the list skips the load but still goes on to coupon mode, with the table
    // left empty.
    if (modeloComComandosMenu(imp.modelo()) && !imp.carregaAliquotas(tabela, formasPagamento))
        return false;
    contexto().ModoFaturamento = QStringLiteral("CUP");
    return true;
}

} // namespace krav
