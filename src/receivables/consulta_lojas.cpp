/*
 * Chooses the stores to read for an installation, then reads a client's open receivables from them
 * one after another over a single connection. The vector from lojasDaConsulta is what
 * ConsultaDuplicatasLojas takes as its store list. Rows are gathered first; sorting, days and
 * interest wait until every store has answered. The outcome goes to the returned ConsultaLojas and
 * to the one shared ResultadoLojas, which is cleared on entry and marked valid only at the end, so
 * each failure on the way leaves it not valid.
 */
#include "receivables/consulta_lojas.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/sessao.h"
#include "receivables/consulta_cliente.h"
#include "receivables/saldo_duplicata.h"
#include "receivables/tabelas_receber.h"
#include "services/diretorios_lojas.h"

#include <algorithm>

namespace krav {

namespace {

// Two is a minimum width: 3 gives "03", 12 stays "12".
QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

/// The stores of an installation whose stores are fixed.
bool lojasFixas(int fat) { return fat == 51 || fat == 167; }
/// Installation 167 reads only its own store for these clients.
bool clienteDaPropriaLoja(int fat, int cliente) { return fat == 167 && cliente >= 300000 && cliente <= 399999; }

} // namespace

// The order of the tests matters: 167 is settled by the first two branches, so the run of stores 1
// to 7 is reached by 51 alone.
std::vector<LojaConsulta> lojasDaConsulta(int fatModNf, int cliente)
{
    std::vector<LojaConsulta> r;
    const Contexto& ctx = contexto();
    if (clienteDaPropriaLoja(fatModNf, cliente)) {
        r.push_back({doisDigitos(ctx.LojaAtual), DiretorioDaLoja(ctx.LojaAtual, fatModNf)});
    } else if (fatModNf == 167) {
        // Store 5 is not among them, hence a list and not a count.
        for (int n : {1, 2, 3, 4, 6})
            r.push_back({doisDigitos(n), DiretorioDaLoja(n, fatModNf)});
    } else if (lojasFixas(fatModNf)) {
        for (int n = 1; n <= 7; ++n)
            r.push_back({doisDigitos(n), DiretorioDaLoja(n, fatModNf)});
    } else {
        // The count is capped at MaximoEmpresas so the index cannot pass the cap; a count of zero
        // gives an empty list.
        for (int i = 0; i < std::min(ctx.QuantidadeEmpresas, MaximoEmpresas); ++i)
            r.push_back({ctx.TabelaEmpresas[size_t(i)].Loja, DiretorioDaEmpresa(ctx.TabelaEmpresas[size_t(i)])});
    }
    return r;
}

ResultadoLojas& resultadoLojas()
{
    // Created on the first call and shared by every later one; callers get a reference, so they
    // see what the last inquiry wrote.
    static ResultadoLojas r;
    return r;
}

ConsultaLojas ConsultaDuplicatasLojas(Banco& empresa, const std::vector<LojaConsulta>& lojas, int filial, const QString& sistema,
                                      int cliente, const QDate& hoje)
{
    ResultadoLojas& resultado = resultadoLojas();
    // Cleared before anything can fail, so an early exit cannot leave an earlier client's figures
    // behind.
    resultado = ResultadoLojas();
    ConsultaLojas c;
    Moeda taxaMes;
    int diasSemJuro = 0;
    // The rate comes from the company's own data and serves all stores. Without a row for the
    // branch, the initial rate and zero days stay.
    ConsultaLinhas(empresa, QStringLiteral("SELECT Taxa_Mes, DiasSemJuro FROM CRECFG WHERE Filial = ?"), {filial},
                   [&](const LinhaConsulta& l) {
                       taxaMes = l.moeda(0);
                       diasSemJuro = int(l.inteiro(1));
                   });
    // The till's client screen reaches here before anything of the
    // receivables has declared its tables.
    registraTabelasReceber();
    empresa.garanteTabela(QStringLiteral("TIPOD_CC"));
    const Moeda diaria = taxaDiariaJuros(taxaMes);
    for (const LojaConsulta& loja : lojas) {
        // One store at a time: its data attached for its one statement.
        try {
            // Thrown, not returned, so a missing store takes the same path as a failed statement.
            if (!existeBancoDoDiretorio(loja.diretorio))
                throw ErroBanco(QStringLiteral("Dados não encontrados: ") + lugarDoDiretorio(loja.diretorio));
            const QString local = localDoDiretorio(loja.diretorio);
            // The company's own store is already open on this connection, so it is read without a
            // prefix and neither attached nor detached.
            const bool propria = local == empresa.local();
            const QString p = propria ? QString() : empresa.anexa(local);
            try {
                ConsultaLinhas(empresa,
                               QStringLiteral("SELECT A.DUPLICATA, A.DATA_EMI, A.DATA_VEN, A.VALOR, A.SALDO, B.TDOC_NOME "
                                              "FROM %1Duplicat A JOIN TIPOD_CC B ON B.TDoc_Cod = A.TDoc_Cod "
                                              "WHERE A.Filial = ? AND A.SISTEMA = ? AND A.Cod_Clifor = ? AND A.SALDO > 0")
                                   .arg(p),
                               {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                                   DuplicataLoja d;
                                   d.loja = loja.loja;
                                   d.duplicata = l.texto(0);
                                   d.emissao = l.data(1);
                                   d.vencimento = l.data(2);
                                   d.valor = l.moeda(3);
                                   d.saldo = l.moeda(4);
                                   d.tipoDocumento = l.texto(5);
                                   c.linhas.push_back(d);
                               });
            } catch (...) {
                // Detached on failure too, whatever was thrown, before the error moves on.
                if (!propria)
                    empresa.desanexa(local);
                throw;
            }
            if (!propria)
                empresa.desanexa(local);
        } catch (const ErroBanco& e) {
            // Rows of the stores already read are dropped: if 01 and 02 were read and 03 fails,
            // the caller gets no rows and the message for 03.
            c.linhas.clear();
            c.falha = QStringLiteral("Loja %1: %2").arg(loja.loja, e.mensagem());
            resultado.lojaComFalha = loja.loja;
            return c;
        }
    }
    // Stable, so rows equal in due date and store keep the order they were read in.
    std::stable_sort(c.linhas.begin(), c.linhas.end(), [](const DuplicataLoja& a, const DuplicataLoja& b) {
        return a.vencimento != b.vencimento ? a.vencimento < b.vencimento : a.loja < b.loja;
    });
    for (DuplicataLoja& d : c.linhas) {
        d.dias = diasDesdeVencimento(d.vencimento, hoje, false);
        d.comJuros = comJuros(d.saldo, d.dias, diaria, diasSemJuro);
        c.total += d.saldo;
        c.totalComJuros += d.comJuros;
        // Starts from 0, so it does not go negative when nothing is overdue.
        resultado.MaiorAtrasoLojas = std::max(resultado.MaiorAtrasoLojas, d.dias);
    }
    c.valida = true;
    resultado.valido = true;
    resultado.SaldoAbertoLojas = c.total;
    return c;
}

} // namespace krav
