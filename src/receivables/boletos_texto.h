#pragma once
// Bank slips printed in text mode: the receivables a run selects, the slip
// in progress (one receivable, or the receivables of one client due on one
// day), the pre-printed forms of the banks as rows of one table laid out by
// one routine, the continuous form and the client labels, and the run that
// prints them and then marks the receivables.
//
// The screen's numeric values (charge, fee, protest days, surcharge,
// discount) are held by the run itself, never in a table other stations
// share.

#include "core/moeda.h"
#include "print/relatorio_grafico.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

/// The screen's layout choices, in the order of its list.
enum class EscolhaBoleto {
    Hsbc,
    Brasil,
    Meridional,
    Bradesco,
    Caixa,
    Unibanco,
    Banrisul,
    Sicredi,
    Itau,
    Banespa,
    FormularioContinuo,
    Etiquetas,
};
QStringList nomesEscolhaBoleto();

enum class OrdemBoleto { Cliente, Emissao, Vencimento, Banco };
QStringList nomesOrdemBoleto();

/// The ranges and options of one run.
struct FaixasBoleto {
    int filial = 0;
    QString sistema = QStringLiteral("0");
    int clienteInicial = 0, clienteFinal = 999999;
    QString duplicataInicial, duplicataFinal = QStringLiteral("zzzzzzzzzz");
    QDate emissaoInicial, emissaoFinal, vencimentoInicial, vencimentoFinal;
    qint64 documentoInicial = 0, documentoFinal = 999999;
    qint64 bancoInicial = 0, bancoFinal = 99999999;
    OrdemBoleto ordem = OrdemBoleto::Emissao;
    bool emitirJaEmitido = false;
};

/// The statement that selects a run's receivables, its values bound.
struct SelecaoBoletos {
    QString sql;
    QVariantList valores;
};
SelecaoBoletos selecaoBoletos(const FaixasBoleto& f);

/// The values typed on the screen.
struct ValoresBoleto {
    Moeda encargoMes;    ///< "Encargo por Mes", percent
    Moeda taxaBancaria;  ///< "Taxa Bancaria"
    int diasProtesto = 0;
    Moeda acrescimo, acrescimoAbaixoDe;  ///< "Acréscimo de R$" ... "p/ menores que R$"
    Moeda desconto;                      ///< "Desconto", percent
};

/// The client of a receivable, as the slips and labels print it.
struct ClienteBoleto {
    QString nome, cgc, fone, inscricao;
    bool cobranca = false;  ///< the billing address is filled
    QString endereco, numero, complemento, bairro, cep, cidade, estado;
};

/// One selected receivable.
struct DuplicataBoleto {
    int filial = 0;
    QString sistema;
    int codClifor = 0;
    QString duplicata;
    QDate dataEnt, dataVen, dataEmi;
    int nota = 0, descAteVct = 0;
    qint64 tdoc = 0, codBanco = 0;
    QString tipoVcto, obs1, obs2;
    Moeda valor, perDesc;
    ClienteBoleto cliente;
};

/// Reads the run's receivables with their clients, in the run's order.
std::vector<DuplicataBoleto> leDuplicatasBoleto(Banco& b, const FaixasBoleto& f);

/// "dd/mm/yyyy", "APRESENT." for due type "P", "A VISTA" for "A".
QString TextoVencimentoBoleto(const QDate& vencimento, const QString& tipoVcto);

/// Charge a day late: Trunc(value x monthly % / 30) / 100, cut to the cent.
Moeda encargoDiario(Moeda valor, Moeda encargoMes);

/// The slip being put together.
struct BoletoEmAndamento {
    QString linhas[4];
    int entradas = 0;   ///< receivables added; the first 12 are listed
    int linhaAtual = 0;  ///< 1..4, the entry line being filled
    Moeda encargoDia, somaEncargos, valor;
    DuplicataBoleto ultima;  ///< the last receivable added: due date, client...
    QDate limiteDesconto;
    Moeda perDesc;

    bool vazio() const { return entradas == 0; }
    /// Trunc(amount x discount %) / 100.
    Moeda desconto() const;
};

void AcumulaDuplicataBoleto(BoletoEmAndamento& b, const DuplicataBoleto& d, Moeda encargoMes);

/// What a slip's layout reads besides the slip itself.
struct ContextoBoleto {
    int fatModNf = 0;
    bool agrupa = false;
    bool ultimaDaConsulta = false;  ///< the slip of the query's last row
    int fornecedor = 0;              ///< the code typed in "Fornecedor"
    QString cidadeFilial;            ///< the branch's `Fil_Cidade`
    ValoresBoleto valores;
};

/// "RUA A,10 SALA 2 - CENTRO": the address line the slips print.
QString LinhaEnderecoBoleto(const ClienteBoleto& c);
/// The place of payment of the slips that print one.
QString LocalPagamentoBoleto(int fatModNf);
/// The plain-paper slip's instruction lines, each only when it applies:
/// the grouped receivables, discount, daily charges, protest ("PROTESTAR
/// " and the days as "%3d") and bank fee.
QStringList InstrucoesBoleto(const BoletoEmAndamento& b, const ContextoBoleto& c);

/// Writes the slip on the engine's page and outputs it (one slip, one page).
/// For the bank choices and the continuous form.
bool ImprimeBoletoBanco(MotorImpressao& m, EscolhaBoleto escolha, const BoletoEmAndamento& b, const ContextoBoleto& c);

/// The client labels of a run: one per client, asking "Testar
/// posicionamento" before the first.
class EtiquetasBoleto {
public:
    bool imprime(MotorImpressao& m, const DuplicataBoleto& d);

private:
    QSet<int> impressos_;
    bool testeOferecido_ = false;
};

/// Where a run's plain-paper slips go: the graphic printer (each slip
/// previewed and confirmed), or PDF files in a folder, one for the whole
/// run or one per slip, named after the run.
enum class DestinoBoleto { Impressora, PdfPorExecucao, PdfPorBoleto };

/// The run behind "Gerar".
struct ExecucaoBoleto {
    FaixasBoleto faixas;
    ValoresBoleto valores;
    EscolhaBoleto escolha = EscolhaBoleto::Hsbc;
    bool agrupa = false;         ///< "Agrupar dupls. com vencto igual"
    bool imprimirAVista = false;  ///< "Imprimir à vista"
    int fornecedor = 0;
    DestinoBoleto destino = DestinoBoleto::Impressora;
    QString pastaPdf;  ///< the PDF files' folder, made when missing
};

/// What a run did.
struct ResultadoBoleto {
    int boletos = 0;       ///< slips (or labels) printed
    QStringList marcadas;  ///< keys of the receivables marked, "duplicata/cliente"
    bool impresso = false;  ///< the output was opened and closed without failure
    bool marcado = false;   ///< the marks were written
    QStringList arquivos;   ///< PDF files written
    std::vector<std::vector<PaginaPosta>> paginas;  ///< plain-paper slips laid out for PDF files, in order
};

/// Prints the run on the engine (the set-up dialog is shown first) and,
/// once the output closed without failure, marks every receivable it went
/// through in one transaction. Marks nothing when the output failed or the
/// user gave up a locked row. In graphic mode the four banks that have a
/// plain-paper slip print it instead (receivables/boleto_grafico.h), each
/// slip marked once the user confirmed its printing.
ResultadoBoleto ExecutaBoletos(Banco& b, MotorImpressao& m, const ExecucaoBoleto& e);

} // namespace krav
