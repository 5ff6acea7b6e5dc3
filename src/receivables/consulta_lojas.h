#pragma once
// "Consulta Documentos em Aberto por Cliente": a client's open receivables
// in the current branch across the stores of the installation, each row
// with its store, days overdue and balance with interest. The stores are
// found through the store directories (services/diretorios_lojas.h) and
// read one at a time, each store's data attached to the company's
// connection for its one statement; no path reaches the SQL.
//
// The results the point of sale reads afterwards start over at every "OK";
// a store that cannot be read leaves them marked not valid, naming the
// store, so no credit check runs on figures of an earlier client or of
// part of the stores.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <vector>

namespace krav {

class Banco;

/// One store to read: its label ("01") and data directory.
struct LojaConsulta {
    QString loja;
    QString diretorio;
};

/// The stores read for a client, by installation.
std::vector<LojaConsulta> lojasDaConsulta(int fatModNf, int cliente);

struct DuplicataLoja {
    QString loja;
    QString tipoDocumento;  ///< `TDOC_NOME`
    QString duplicata;
    QDate emissao, vencimento;
    int dias = 0;
    Moeda valor, saldo, comJuros;
};

/// What the point of sale reads after the screen closed.
struct ResultadoLojas {
    bool valido = false;        ///< every store was read
    QString lojaComFalha;       ///< the store that could not be read
    Moeda SaldoAbertoLojas;
    int MaiorAtrasoLojas = 0;
};
ResultadoLojas& resultadoLojas();

struct ConsultaLojas {
    std::vector<DuplicataLoja> linhas;  ///< by due date, then store
    Moeda total, totalComJuros;
    bool valida = false;
    QString falha;  ///< the message when a store failed
};

/// "OK" for `cliente` over `lojas`: each store's open receivables of the
/// branch and system whose document type the company knows, then days and
/// interest as of `hoje`. Fills resultadoLojas().
ConsultaLojas ConsultaDuplicatasLojas(Banco& empresa, const std::vector<LojaConsulta>& lojas, int filial, const QString& sistema,
                                      int cliente, const QDate& hoje);

} // namespace krav
