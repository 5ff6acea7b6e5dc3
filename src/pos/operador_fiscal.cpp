/*
 * Sends the operator's cancel, voucher and memory-reading requests to the printer, picking the
 * calls by model name after trimming and upper-casing it. The cancel takes its settings from
 * contexto(), while the other two get the model and the libraries as arguments. Printer families
 * differ in the reply code that means success, so each reply is judged next to the call that gave
 * it.
 */
#include "pos/operador_fiscal.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/cancelamento_caixa.h"
#include "pos/comandos_ecf.h"
#include "pos/impressora_fiscal.h"
#include "services/auxiliares.h"

#include <QDir>
#include <QThread>

namespace krav {

CancelaUltimoCupom::CancelaUltimoCupom() : espera([](int ms) { QThread::msleep(ms); }) {}

bool CancelaUltimoCupom::BotaoExcluirClick(const DocumentoListado& doc)
{
    // Cleared first so that the early returns below cannot leave the previous run's result behind.
    excluido = false;
    const Contexto& c = contexto();
    // Outside coupon mode no printer is involved. The return is true even when the deletion was
    // declined, so the caller reads excluido for the outcome.
    if (c.ModoFaturamento != QLatin1String("CUP")) {
        excluido = excluiNota && excluiNota(doc);
        return true;
    }
    // Without port or model there is nothing to read or cancel.
    if (c.PortaEcf.trimmed().isEmpty()) {
        dialogos().informa(QStringLiteral("Porta da ECF nao cadastrada"));
        return false;
    }
    const QString m = c.ModeloEcf.trimmed().toUpper();
    if (m.isEmpty()) {
        dialogos().informa(QStringLiteral("Modelo da ECF nao cadastrado"));
        return false;
    }
    // The number the printer expects next (SCHALTER checks its state
    // first); MP2100 reads it as BEMAFI32 does.
    ImpressoraFiscal& imp = impressoraAtual();
    const NumeroCupom n = m.startsWith(QLatin1String("SCHALTER")) ? imp.numeroCupomNota() : imp.numeroCupom();
    // An unread number becomes 0, which no document number from 0 up can precede, so the check
    // below returns without cancelling. When the printer expects 1235, only document 1234 gets
    // through.
    const int proximo = n.situacao == NumeroCupom::Situacao::Lido ? n.proximo : 0;
    // Only the last coupon printed, today, by this branch.
    if (doc.filial != c.FilialAtual || doc.numNota + 1 != proximo || doc.entrada != hoje() ||
        doc.sistema.trimmed() != QLatin1String("F") || doc.tipoNota != 1)
        return true;
    // The printer's cancel; the document goes only once it took it.
    if (m == QLatin1String("SWEDA")) {
        // SWEDA is commanded straight through its library, where 0 means accepted; cancelaCupom
        // serves the other models.
        const int r = EnviaComandoSweda(bibliotecasEcf().sweda(), comandos::sweda(QStringLiteral("05")));
        if (r != 0) {
            dialogos().mostra(QStringLiteral("Erro no cancelamento do cupom ") + QString::number(r));
            return false;
        }
    } else if (!imp.cancelaCupom(Origem::Menu, Cancelamento::UltimoCupom)) {
        return false;
    }
    if (espera)
        espera(3000);
    // The printer has already cancelled by now, so the return stays true even if the deletion does
    // not happen.
    excluido = excluiNota && excluiNota(doc);
    return true;
}

QStringList ComandosAberturaSangria(TipoAberturaSangria tipo, Moeda valor)
{
    const QString codigo = tipo == TipoAberturaSangria::Sangria      ? QStringLiteral("01")
                           : tipo == TipoAberturaSangria::Suprimento ? QStringLiteral("02")
                                                                     : QStringLiteral("07");
    // Rounding matters because the amount passes through a double: 0.29 * 100 comes out just under
    // 29, and truncating would send 28 cents.
    const QString centavos = comandos::digitos(qRound64(valor.paraDouble() * 100), 12);
    const QChar esc(0x1B);
    QStringList r{esc + QStringLiteral(".1906") + QString(26, QLatin1Char(' ')) + QLatin1Char('}'),
                  esc + QStringLiteral(".07") + codigo + centavos + QString(40, QLatin1Char(' ')) + QLatin1Char('}')};
    // Only the opening has this extra command, repeating the amount, so it sends four commands
    // where the other kinds send three.
    if (codigo == QLatin1String("07"))
        r << esc + QStringLiteral(".1001") + centavos + QLatin1Char('}');
    r << esc + QStringLiteral(".12}");
    return r;
}

bool EmiteAberturaSangria(const QString& modelo, BibliotecasEcf& b, TipoAberturaSangria tipo, Moeda valor)
{
    if (modelo.trimmed().toUpper() != QLatin1String("SWEDA")) {
        dialogos().mostra(QString::fromUtf8("Abertura / sangria disponível somente na impressora SWEDA"));
        return false;
    }
    // Order counts, and the first non-zero reply ends the loop; commands accepted before it are
    // not undone here.
    for (const QString& comando : ComandosAberturaSangria(tipo, valor))
        if (const int r = EnviaComandoSweda(b.sweda(), comando); r != 0) {
            dialogos().mostra(QString::fromUtf8("Erro na emissão da abertura / sangria: ") + QString::number(r));
            return false;
        }
    return true;
}

QString ArquivoSaidaMemoriaEpson()
{
    const QString configurado = LeStringIni(QDir(caminhos::estacao()).filePath(QStringLiteral("Estacao.ini")),
                                            QStringLiteral("ECF"), QStringLiteral("SaidaMemoriaFiscalEpson"))
                                    .trimmed();
    // The setting was trimmed, so one made only of spaces also falls back to the default.
    return configurado.isEmpty() ? QDir(caminhos::estacao()).filePath(QStringLiteral("saida")) : configurado;
}

bool EmiteLeituraMemoriaFiscal(const QString& modelo, BibliotecasEcf& b, const QString& inicio, const QString& fim)
{
    const QString m = modelo.trimmed().toUpper();
    // For these two libraries 1 is success, unlike SWEDA and EPSON, where 0 is.
    auto um = [](int r) {
        if (r == 1)
            return true;
        dialogos().mostra(QStringLiteral("Erro: ") + QString::number(r));
        return false;
    };
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return um(b.bemafi().Bematech_FI_LeituraMemoriaFiscalData(inicio, fim));
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return um(b.daruma().Daruma_FI_LeituraMemoriaFiscalData(inicio, fim));
    if (m == QLatin1String("EPSON")) {
        const QString saida = ArquivoSaidaMemoriaEpson();
        const QString semBarras = QStringLiteral("/");
        // EPSON gets the dates without slashes, 05/03/2024 as 05032024. The QString copies are
        // needed because remove changes the string it is called on.
        if (b.epson().EPSON_Obter_Dados_MF_MFD(QString(inicio).remove(semBarras), QString(fim).remove(semBarras), 0, 65535, 0, 0,
                                               saida) != 0) {
            dialogos().mostra(QStringLiteral("Erro no procedimento!!!"));
            dialogos().mostra(MensagemRetornoEpson());
            return false;
        }
        dialogos().mostra(QStringLiteral("Ok, verifique no arquivo ") + QDir::toNativeSeparators(saida) + QStringLiteral(".txt"));
        return true;
    }
    return false;
}

} // namespace krav
