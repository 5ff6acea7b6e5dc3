/*
 * Turns typed numbers of days into equal instalments, plus an optional ICMS-transfer row, working
 * in memory. mostra() takes the document's values and runs reconstroi(), which makes linhas and
 * prazo from the typed fields; exclui() drops a row, and grava() compares the sum with the amount
 * before it fills plano. After a field changes, reconstroi() has to run before grava(), which
 * takes the amounts from the rows and not from the fields. A rebuild starts the grid again, so
 * rows removed before it come back.
 */
#include "receivables/desdobramento_dias.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/formato.h"
#include "receivables/desdobramento_duplicatas.h"
#include "receivables/instalacoes_receber.h"
#include "receivables/leitura_receber.h"

namespace krav {

using namespace receber;

DuplDiasLogica::DuplDiasLogica(Banco& b) : b_(b) {}

void DuplDiasLogica::mostra(const EntradaDias& e)
{
    e_ = e;
    linhas.clear();
    plano = PlanoDesdobramento();
    transfIcms = QString::number(int(de(e.cabecalho, "Transf_Icms").toDouble()));
    const QString p = de(e.cabecalho, "Prazo").toString();
    // The header's text holds three characters per instalment: "030060090" fills the first three
    // fields with 030, 060 and 090. mid() past the end gives an empty string, so a shorter text
    // leaves the remaining fields blank. Fields seven to twelve start empty.
    for (int n = 0; n < 12; ++n)
        dias[n] = n < 6 ? p.mid(3 * n, 3).trimmed() : QString();
    reconstroi();
}

bool DuplDiasLogica::reconstroi()
{
    if (e_.DuplicataNotaBaixada) {
        dialogos().erro(QStringLiteral("Impossivel alterar NF com duplicata ja baixada"));
        return false;
    }
    // Without a first number of days there is nothing to split: the rows stay as they are and the
    // result is true, not an error.
    if (dias[0].trimmed().isEmpty())
        return true;
    Moeda percentual;
    if (!transfIcms.trimmed().isEmpty()) {
        const std::optional<Moeda> v = LeMoeda(transfIcms.trimmed());
        if (!v) {
            dialogos().erro(QStringLiteral("Tr.Icms inválido: '%1' não é um número.").arg(transfIcms));
            return false;
        }
        percentual = *v;
    }
    // Positions 0 to 11 are the instalments and 12 is the transfer, here and in valores. The
    // fields are read before a member is changed, so a bad one leaves grid, prazo and percentual_
    // alone.
    std::array<int, 13> d{};
    for (int n = 0; n < 12; ++n) {
        if (dias[n].trimmed().isEmpty())
            continue;
        const std::optional<int> v = leDias(n, dias[n]);
        if (!v)
            return false;
        d[n] = *v;
    }
    // The first instalment counts even at 0 days; a later one counts when its number is not 0, so
    // 0, 30 and 60 make three.
    int quantas = 1;
    for (int n = 1; n < 12; ++n)
        quantas += d[n] != 0 ? 1 : 0;
    // Kept for grava(): the header gets the percentage these rows were built with, not what the
    // field holds by then.
    percentual_ = percentual;

    const int fat = contexto().FatModNf;
    const Moeda vlrIcms = moeda(de(e_.cabecalho, "VLR_ICMS"));
    const QDate entrada = e_.documento.entrada;
    const QDate emissao = de(e_.cabecalho, "DT_EMISSAO").toDate();
    Moeda valor = e_.valor;
    std::array<Moeda, 13> valores{};
    if (percentual != Moeda()) {
        Moeda transf = ArredondaAbnt(2, percentual * valor / Moeda::deInteiro(100));
        if (transf < Moeda::deInteiro(1))
            transf = Moeda();
        const Moeda dif = transf - vlrIcms;
        // The comparison still runs after a transfer below 1 was set to zero, so a small ICMS can
        // bring it back. Taking the ICMS itself makes the two figures agree to the last unit.
        if ((dif < Moeda() ? -dif : dif) <= Moeda::deUnidades(1000) || instalacoes::transferenciaIgualAoIcms(fat))
            transf = vlrIcms;
        valor -= transf;
        valores[12] = transf;
        d[12] = entrada.daysTo(vencimentoTransferencia(entrada));
    }
    prazo.clear();
    for (int n = 0; n < quantas; ++n)
        prazo += QStringLiteral("%1").arg(d[n], 3, 10, QLatin1Char('0'));
    // After the loop valor holds the rounding difference, which can be negative. 100 in three
    // gives 33.33 each and 0.01 left, so the last becomes 33.34; 200 gives 66.67 each and -0.01
    // left, so the last becomes 66.66.
    const Moeda parcela = ArredondaAbnt(2, valor / quantas);
    for (int n = 0; n < quantas; ++n) {
        valores[n] = parcela;
        valor -= parcela;
    }

    const QString tipoDupl = de(e_.filial, "TIPO_DUPL").toString();
    const Moeda nota = moeda(de(e_.cabecalho, "VLR_NOTA")), ipi = moeda(de(e_.cabecalho, "VLR_IPI")),
                frete = moeda(de(e_.cabecalho, "FRETE_NO"));
    linhas.clear();
    int ultimaParcela = 0;
    for (int n = 0; n < 13; ++n) {
        // Position 0 is written even at zero, so the grid has at least one row and
        // linhas[ultimaParcela] below exists.
        if (n > 0 && valores[n] == Moeda())
            continue;
        // Document 1234 with the letters "ABC" gives 0001234-A, 0001234-B and, for the transfer,
        // 0001234TI.
        const QString numero = numeroDuplicata(e_.documento.numNota, n == 12 ? QStringLiteral("TI")
                                                                             : QStringLiteral("-") + tipoDupl.mid(n, 1));
        QVariantMap l{{QStringLiteral("Filial"), e_.documento.filial},
                      {QStringLiteral("SISTEMA"), e_.documento.sistema},
                      {QStringLiteral("Cod_Clifor"), e_.documento.cliente},
                      {QStringLiteral("DUPLICATA"), numero},
                      {QStringLiteral("DATA_ENT"), entrada},
                      {QStringLiteral("Nota"), e_.documento.numNota},
                      {QStringLiteral("DATA_VEN"), emissao.addDays(d[n])},
                      {QStringLiteral("VALOR"), valores[n].paraDouble()},
                      {QStringLiteral("Saldo"), valores[n].paraDouble()},
                      {QStringLiteral("DEVE_JURO"), QStringLiteral("N")},
                      {QStringLiteral("VALOR_NOTA"), nota.paraDouble()},
                      {QStringLiteral("DATA_EMI"), entrada},
                      {QStringLiteral("COMISS1"), de(e_.cabecalho, "Comis1_Dupli").toDouble()},
                      {QStringLiteral("TDoc_Cod"), de(e_.filial, "TDoc_Cod").toInt()},
                      {QStringLiteral("Cod_Histo"), de(e_.filial, "Cod_Histo").toInt()},
                      {QStringLiteral("Reduzido"), de(e_.filial, "Reduzido").toInt()},
                      {QStringLiteral("Cod_CCusto"), de(e_.filial, "Cod_CCusto").toInt()},
                      {QStringLiteral("Cod_Banco"), de(e_.cabecalho, "Cod_Banco").toInt()},
                      {QStringLiteral("Cod_Vend1"), de(e_.cabecalho, "Cod_Vend1").toInt()}};
        if (n == 0) {
            l.insert(QStringLiteral("VALOR_ICMS"), vlrIcms.paraDouble());
            l.insert(QStringLiteral("VALOR_IPI"), ipi.paraDouble());
            l.insert(QStringLiteral("Vlr_Frete"), frete.paraDouble());
            l.insert(QStringLiteral("VALOR_MERC"), (nota - ipi - frete).paraDouble());
        }
        // insert() overwrites, so a choice replaces the value taken from the header or the branch,
        // and an unset one leaves it.
        const std::pair<const char*, const std::optional<int>*> escolhas[] = {
            {"Cod_Banco", &e_.banco}, {"TDoc_Cod", &e_.tipoDocumento}, {"Cod_Vend1", &e_.vendedor1}, {"Cod_Vend2", &e_.vendedor2}};
        for (const auto& [campo, escolhido] : escolhas)
            if (*escolhido)
                l.insert(QString::fromLatin1(campo), **escolhido);
        // Has to follow the choices above, or a chosen bank would replace the transfer's own. The
        // last instalment's index is kept because the transfer, when there is one, is the final
        // row and must not receive the rounding difference.
        if (n == 12)
            l.insert(QStringLiteral("Cod_Banco"), 99999999);
        else
            ultimaParcela = int(linhas.size());
        linhas.push_back(l);
    }
    // What rounding left goes to the last instalment.
    QVariantMap& u = linhas[ultimaParcela];
    const Moeda ultima = moeda(u.value(QStringLiteral("VALOR"))) + valor;
    u.insert(QStringLiteral("VALOR"), ultima.paraDouble());
    u.insert(QStringLiteral("Saldo"), ultima.paraDouble());
    return true;
}

void DuplDiasLogica::exclui(int linha)
{
    // An index outside the grid, such as -1, is ignored. The removed amount is not spread over the
    // other rows, so grava() refuses the grid until the sum fits again.
    if (linha >= 0 && linha < int(linhas.size()))
        linhas.erase(linhas.begin() + linha);
}

bool DuplDiasLogica::grava()
{
    Moeda soma;
    for (QVariantMap& l : linhas) {
        l.insert(QStringLiteral("Saldo"), l.value(QStringLiteral("VALOR")));
        soma += moeda(l.value(QStringLiteral("VALOR")));
    }
    // Compared exactly, so a difference of one cent refuses the plan. The transfer row belongs in
    // the sum, as it was taken out of the same amount.
    if (soma != e_.valor) {
        dialogos().erro(QStringLiteral("Atenção : Valor das duplicatas não fecha com valor da nota fiscal!\r\rNota : ") +
                        Format(QStringLiteral("%.4m"), {e_.valor}) + QStringLiteral("\rDupl : ") +
                        Format(QStringLiteral("%.4m"), {soma}) + QStringLiteral("\r\rDif  : ") +
                        Format(QStringLiteral("%.4m"), {e_.valor - soma}));
        return false;
    }
    // Starting from an empty plan keeps a second call from adding another audit row to the first
    // one's.
    plano = PlanoDesdobramento();
    plano.duplicatas = linhas;
    plano.chavesVencimento = true;
    QVariantMap& h = plano.cabecalho;
    h.insert(QStringLiteral("Prazo"), prazo);
    h.insert(QStringLiteral("Transf_Icms"), percentual_.paraDouble());
    const std::pair<const char*, const std::optional<int>*> escolhas[] = {
        {"Cod_Banco", &e_.banco}, {"TDoc_Cod", &e_.tipoDocumento}, {"Cod_Vend1", &e_.vendedor1}, {"Cod_Vend2", &e_.vendedor2}};
    for (const auto& [campo, escolhido] : escolhas)
        if (*escolhido)
            h.insert(QString::fromLatin1(campo), **escolhido);
    plano.auditoria.push_back(
        {QStringLiteral("E"), QStringLiteral("Gravação de duplicatas - POR DIA - NF : ") + de(e_.cabecalho, "Num_Nota").toString() +
                                  QStringLiteral("|Clifor: ") + de(e_.cabecalho, "Cod_Clifor").toString() +
                                  QStringLiteral("|Data: ") + DateToStr(e_.documento.entrada) +
                                  QStringLiteral("|Valor Total Dpl: ") + Format(QStringLiteral("%.2n"), {e_.valor}) +
                                  QStringLiteral("Prazo:") + dias[0] + QStringLiteral("/") + dias[1] + QStringLiteral("/") +
                                  dias[2] + QStringLiteral("/") + dias[3] + QStringLiteral("/") + dias[4] +
                                  QStringLiteral("/") + dias[5]});
    return true;
}

} // namespace krav
