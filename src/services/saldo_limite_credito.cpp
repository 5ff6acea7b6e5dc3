#include "services/saldo_limite_credito.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/apoio_modulos.h"
#include "data/sessao.h"
#include "services/consulta_linhas.h"

#include <QHash>


namespace krav {

void defineTabelasSaldoCliente()
{
    defineSeAusente(tabelaCompacta(QStringLiteral("Histcc"), QStringLiteral("Cod_Histo:SI;DESC_HISTO:S30;Tipo_Histo:S1"),
                                   QStringLiteral("Cod_Histo")));
}

namespace {

// The two reads, written once per engine.
struct LeiturasCliente {
    QString baixas, duplicatas;
};

const LeiturasCliente& leituras(Banco& b)
{
    static LeiturasCliente porMotor[2];
    LeiturasCliente& l = porMotor[b.sqlite() ? 0 : 1];
    if (l.baixas.isEmpty()) {
        // The settlements have no key: the conditions are written as their
        // index's expressions, so the read seeks this client's rows (the
        // engines do not seek such an index from a join).
        auto expr = [&](const char* campo, TipoCampo tipo) {
            return expressaoOrdem(b, QStringLiteral("bx.") + QLatin1String(campo), tipo, true, false);
        };
        l.baixas = QStringLiteral("SELECT bx.VALOR, bx.DUPLICATA, bx.DATA_ENT, bx.Cod_Histo, h.Cod_Histo, h.Tipo_Histo "
                                  "FROM Baixadpl bx LEFT JOIN Histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
                                  "WHERE %1 = ? AND %2 = '0' AND %3 = ?")
                       .arg(expr("Filial", TipoCampo::Smallint), expr("SISTEMA", TipoCampo::String),
                            expr("Cod_Clifor", TipoCampo::Integer));
        l.duplicatas = QStringLiteral("SELECT d.VALOR, d.DUPLICATA, d.DATA_ENT, d.Nota, d.DATA_VEN, c.DTINILIMAT "
                                      "FROM Duplicat d "
                                      "LEFT JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
                                      "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? "
                                      "ORDER BY d.DUPLICATA, d.DATA_ENT");
    }
    return l;
}

} // namespace

void PercorreDuplicatasCliente(int cliente, const std::function<void(const DuplicataCliente&)>& cada)
{
    defineTabelasSaldoCliente();
    Banco& b = bancoEmpresa();
    for (const char* t : {"Duplicat", "Baixadpl", "Histcc", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    const QVariantList valores{contexto().FilialAtual, cliente};
    const LeiturasCliente& sql = leituras(b);

    // Settlements first, by receivable; then the receivables in key order.
    auto chave = [](const LinhaConsulta& l) { return l.texto(1) + QLatin1Char('|') + l.texto(2); };
    QHash<QString, std::vector<DuplicataCliente::Baixa>> baixas;
    ConsultaLinhas(b, sql.baixas, valores, [&](const LinhaConsulta& l) {
        baixas[chave(l)].push_back({int(l.inteiro(3)), l.real(0), !l.nulo(4), l.texto(5)});
    });
    DuplicataCliente d;
    ConsultaLinhas(b, sql.duplicatas, valores, [&](const LinhaConsulta& l) {
        d.duplicata = l.texto(1);
        d.valor = l.real(0);
        d.nota = int(l.inteiro(3));
        d.vencimento = l.data(4);
        d.inicioLimite = l.data(5);
        d.baixas.clear();
        if (!baixas.isEmpty()) {
            auto it = baixas.constFind(chave(l));
            if (it != baixas.constEnd())
                d.baixas = *it;
        }
        cada(d);
    });
}

std::optional<Moeda> SaldoLimiteCredito(int cliente, int notaExcluida)
{
    QString relatorio;
    Moeda total;
    try {
        PercorreDuplicatasCliente(cliente, [&](const DuplicataCliente& d) {
            if (d.inicioLimite.isValid() && (!d.vencimento.isValid() || d.vencimento <= d.inicioLimite))
                return;
            // The stored values carry at most four decimals: their difference
            // read back to four decimals is exact.
            double aberto = d.valor;
            bool zerada = false;
            for (const DuplicataCliente::Baixa& b : d.baixas) {
                if (!b.historicoExiste) {
                    zerada = true;
                    relatorio += QStringLiteral("\rDuplicata : ") + d.duplicata + QStringLiteral(" *** Histórico : ") +
                                 QString::number(b.historico);
                } else if (b.tipoHistorico == QLatin1String("1")) {
                    aberto -= b.valor;
                }
            }
            if (!zerada && !(notaExcluida != 0 && d.nota == notaExcluida))
                total += Moeda::deDouble(aberto);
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
