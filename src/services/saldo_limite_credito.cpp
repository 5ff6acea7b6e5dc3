#include "services/saldo_limite_credito.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/apoio_modulos.h"
#include "data/sessao.h"

#include <QSqlQuery>

namespace krav {

void defineTabelasSaldoCliente()
{
    defineSeAusente(tabelaCompacta(QStringLiteral("Histcc"), QStringLiteral("Cod_Histo:SI;DESC_HISTO:S30;Tipo_Histo:S1"),
                                   QStringLiteral("Cod_Histo")));
}

void PercorreDuplicatasCliente(int cliente, const std::function<void(const DuplicataCliente&)>& cada)
{
    defineTabelasSaldoCliente();
    Banco& b = bancoEmpresa();
    for (const char* t : {"Duplicat", "Baixadpl", "Histcc", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    QSqlQuery q = b.executa(QStringLiteral(
        "SELECT d.DUPLICATA, d.DATA_ENT, d.VALOR, d.Nota, d.DATA_VEN, c.DTINILIMAT, bx.Filial, bx.Cod_Histo, bx.VALOR, "
        "h.Cod_Histo, h.Tipo_Histo "
        "FROM Duplicat d "
        "LEFT JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
        "LEFT JOIN Baixadpl bx ON bx.Filial = d.Filial AND bx.SISTEMA = d.SISTEMA AND bx.Cod_Clifor = d.Cod_Clifor "
        "AND bx.DUPLICATA = d.DUPLICATA AND bx.DATA_ENT = d.DATA_ENT "
        "LEFT JOIN Histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
        "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? "
        "ORDER BY d.DUPLICATA, d.DATA_ENT"),
        {contexto().FilialAtual, cliente});
    QString chave;
    DuplicataCliente atual;
    while (q.next()) {
        const QString k = q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        if (k != chave) {
            if (!chave.isNull())
                cada(atual);
            chave = k;
            atual = DuplicataCliente();
            atual.duplicata = q.value(0).toString();
            atual.valor = q.value(2).toDouble();
            atual.nota = q.value(3).toInt();
            atual.vencimento = Banco::doMotor(q.value(4), TipoCampo::Date).toDate();
            atual.inicioLimite = Banco::doMotor(q.value(5), TipoCampo::Date).toDate();
        }
        if (q.value(6).isNull())
            continue; // no settlement
        atual.baixas.push_back({q.value(7).toInt(), q.value(8).toDouble(), !q.value(9).isNull(), q.value(10).toString()});
    }
    if (!chave.isNull())
        cada(atual);
}

std::optional<Moeda> SaldoLimiteCredito(int cliente, int notaExcluida)
{
    QString relatorio;
    Moeda total;
    try {
        PercorreDuplicatasCliente(cliente, [&](const DuplicataCliente& d) {
            if (d.inicioLimite.isValid() && (!d.vencimento.isValid() || d.vencimento <= d.inicioLimite))
                return;
            Moeda aberto = Moeda::deDouble(d.valor);
            bool zerada = false;
            for (const DuplicataCliente::Baixa& b : d.baixas) {
                if (!b.historicoExiste) {
                    zerada = true;
                    relatorio += QStringLiteral("\rDuplicata : ") + d.duplicata + QStringLiteral(" *** Histórico : ") +
                                 QString::number(b.historico);
                } else if (b.tipoHistorico == QLatin1String("1")) {
                    aberto -= Moeda::deDouble(b.valor);
                }
            }
            if (!zerada && !(notaExcluida != 0 && d.nota == notaExcluida))
                total += aberto;
        });
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Erro ao ler saldo limite crédito cliente\\fornecedor!\r\r") +
                        QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (!relatorio.isEmpty())
        dialogos().erro(QStringLiteral("Historico baixa duplicata não cadastrado:\r") + relatorio);
    return total;
}

} // namespace krav
