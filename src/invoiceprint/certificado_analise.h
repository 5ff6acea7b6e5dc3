#pragma once
// The chemical analysis certificate of a document's items: per item, the
// analyses its formula specifies and the results measured on the order item
// it came from, one page group per item, previewed or saved as PDF.

#include "print/relatorio_grafico.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <vector>

namespace krav {

class Banco;

/// The tables the certificate reads beside the document's.
void registraTabelasCertificado();

/// One analysis line of one item. The run's own rows, held in memory.
struct LinhaCertificado {
    int item = 0;
    QString referencia, nome, lote;
    QDate fabricacao, validade;
    QString analise, unidade, especificacao, resultado;
};

/// The document the certificate is of.
struct ChaveCertificado {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate dtEntrada;
};

/// The batch text: the order number, a blank and the number again in at
/// least three digits (57 gives "57 057").
QString loteCertificado(int ordCompra);
/// "90010123" -> "90010-123".
QString cepCertificado(const QString& cep);
/// The file name the save proposes.
QString nomeArquivoCertificado(int numNota, const QDate& dtEntrada, const QString& extensao);

/// The lines of the items `itens` (their numbers, in selection order).
std::vector<LinhaCertificado> linhasCertificado(Banco& b, const ChaveCertificado& k, const std::vector<int>& itens);

/// The branch's footer and logo.
struct FilialCertificado {
    QString nome, endereco, contato;
    QImage logo;
};
FilialCertificado filialCertificado(Banco& b, int filial, const QString& nomeFilial);

/// The pages: one group per item, each on pages of its own.
std::vector<PaginaPosta> paginasCertificado(const std::vector<LinhaCertificado>& linhas, const FilialCertificado& f);

} // namespace krav
