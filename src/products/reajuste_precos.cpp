/*
 * Rewrites list price 1 and the client prices of one classification by the same factor.
 * ConfirmaReajuste handles the question and the error messages, ReajustaPrecosNivel4 reads all
 * rows into memory and then writes them inside one transaction, and PrecoReajustado does the
 * arithmetic for both kinds of price. Nothing is stored until the commit after the last product.
 */
#include "products/reajuste_precos.h"

#include "core/arredondamento.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"

#include <QHash>
#include <vector>

namespace krav {

Moeda PrecoReajustado(Moeda valor, Moeda percentual)
{
    // A percentage of 5 gives the factor 1.05, so 10.00 becomes 10.50; a negative one lowers the
    // price, -10 giving 9.00.
    return ArredondaAbnt(4, valor * (Moeda::deInteiro(1) + percentual / 100));
}

int ReajustaPrecosNivel4(Banco& b, int filial, const QString& nivel4, Moeda percentual,
                         const std::function<void(int, int)>& andamento)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Estproma"));
    b.garanteTabela(QStringLiteral("Precocli"));
    struct Produto {
        int codReduz;
        Moeda lista1;
    };
    // Read in full before any update, which also gives the total that the progress call needs.
    std::vector<Produto> produtos;
    ConsultaLinhas(b, QStringLiteral("SELECT Cod_Reduz, LISTA1 FROM Estproma WHERE Filial = ? AND Nivel4 = ? ORDER BY Cod_Reduz"),
                   {filial, nivel4}, [&](const LinhaConsulta& r) {
                       produtos.push_back({int(r.inteiro(0)), r.moeda(1)});
                   });
    // The client prices of all those products by one read.
    struct Preco {
        int codClifor;
        QString formula;
        Moeda preco;
    };
    // Keyed by Cod_Reduz, so the loop below needs no query per product.
    QHash<int, std::vector<Preco>> precos;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT P.Cod_Reduz, P.Cod_Clifor, P.Formula, P.PRECO FROM Precocli P JOIN Estproma E ON "
                                  "E.Filial = P.Filial AND E.Cod_Reduz = P.Cod_Reduz WHERE P.Filial = ? AND E.Nivel4 = ?"),
                   {filial, nivel4}, [&](const LinhaConsulta& r) {
                       precos[int(r.inteiro(0))].push_back(
                           {int(r.inteiro(1)), r.texto(2), r.moeda(3)});
                   });
    Transacao tr(b);
    const int total = int(produtos.size());
    int feitos = 0;
    for (const Produto& p : produtos) {
        b.executaPreparada(QStringLiteral("UPDATE Estproma SET LISTA1 = ? WHERE Filial = ? AND Cod_Reduz = ?"),
                           {PrecoReajustado(p.lista1, percentual).paraDouble(), filial, p.codReduz});
        // value() yields an empty list for a product without client prices, and then only its list
        // price changes.
        for (const Preco& c : precos.value(p.codReduz))
            b.executaPreparada(QStringLiteral("UPDATE Precocli SET PRECO = ? WHERE Filial = ? AND Cod_Clifor = ? AND "
                                              "Cod_Reduz = ? AND Formula = ?"),
                               {PrecoReajustado(c.preco, percentual).paraDouble(), filial, c.codClifor, p.codReduz, c.formula});
        // Called once the product and its client prices are written, still before the commit: with
        // three products it hears 1, 2 and 3 of 3.
        if (andamento)
            andamento(++feitos, total);
    }
    tr.confirma();
    return total;
}

} // namespace krav

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/erros.h"
#include "data/sessao.h"

namespace krav {

bool ConfirmaReajuste(const QString& nivel4, Moeda percentual, const std::function<void(int, int)>& andamento)
{
    if (dialogos().confirma(QStringLiteral("Confirma reajuste de preço ?")) != Botao::Sim)
        return false;
    // Tested after the question, so a zero percentage ends without a message and without touching
    // the database.
    if (percentual == Moeda())
        return false;
    try {
        ReajustaPrecosNivel4(bancoEmpresa(), contexto().FilialAtual, nivel4, percentual, andamento);
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        // The transaction was left before its commit, so false here means no price changed.
        return false;
    } catch (const ErroFaixa& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    return true;
}

} // namespace krav
