#pragma once
// The service order's text documents: the general form (66 rows), the form
// of installations 8 and 146 with its delivery receipt (65 rows), the print
// screen's half page (33 rows) and the list of a period's orders (110
// columns), all on the text page engine.

#include "core/moeda.h"
#include "orders/orcamentos/impressao_orcamento.h"

#include <QDate>
#include <QFont>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

struct ItemOrdemServicoImpressao {
    int item = 0;
    int codigo = 0;
    QString descricao, referencia;
    double quantidade = 0, preco = 0;
};

struct DadosOrdemServico {
    int filial = 0, numero = 0;
    QSqlRecord os;       ///< the OrdSer_C row
    QSqlRecord cliente;  ///< its client (empty when missing)
    bool temCliente = false;
    TimbreFilial empresa;
    std::vector<ItemOrdemServicoImpressao> itens;

    QString texto(const char* campo) const;
    QDate data(const char* campo) const;
    double valor(const char* campo) const;
    QString doCliente(const char* campo) const;

    /// The order with its client, items (and their products) and branch;
    /// false when the order is missing.
    bool le(Banco& b, int filial, int numero);
};

/// A memo's lines as the printed forms lay them out: as a word-wrapping
/// memo control `larguraPixels` wide shows them (8-point sans serif at 96
/// dpi, a word wider than the line broken where it no longer fits), empty
/// lines left out.
QStringList linhasMemo(const QString& memo, int larguraPixels = 400);
/// The memo font and the width of text a memo of that size holds.
QFont fonteMemoImpressao();
int larguraTextoMemo(int larguraPixels);

/// The item value: quantity x unit price to four decimals.
Moeda valorItemOrdemServico(double quantidade, double preco);

/// Pages on an open engine. `copias`: times the last page (general form) or
/// every page (print screen) goes out.
void escreveOrdemServicoGeral(MotorImpressao& m, const DadosOrdemServico& d, int instalacao, int copias);
void escreveOrdemServicoModelo8(MotorImpressao& m, const DadosOrdemServico& d, const QString& emailSuporte);
void escreveComprovanteEntrega(MotorImpressao& m, const DadosOrdemServico& d, const QString& emailSuporte);
void escreveOrdemServicoEmissao(MotorImpressao& m, const DadosOrdemServico& d, int instalacao, int copias);

/// The support e-mail printed by installations 8 and 146: the installation
/// setting "EmailSuporte" of section "OrdemServico" in ConfigTirvel.ini
/// (empty when unset).
QString emailSuporteOrdemServico();

/// The service-order screen's print after a save: the installation's form
/// with its questions. False when nothing went out ("Cliente nao
/// cadastrado" told).
bool ImprimeOrdemServico(MotorImpressao& m, Banco& b, int filial, int numero, int instalacao);
/// The print screen's half page.
bool ImprimeEmissaoOrdemServico(MotorImpressao& m, Banco& b, int filial, int numero, int instalacao, int copias);

/// "Em Aberto", "Faturadas", "Todas".
enum class TipoRelacaoOrdens { EmAberto, Faturadas, Todas };

/// The list of the branch's orders of a period (one bound query), with the
/// frame's questions and output.
bool ImprimeRelacaoOrdensServico(MotorImpressao& m, Banco& b, int filial, const QDate& inicio, const QDate& fim,
                                 TipoRelacaoOrdens tipo);
/// Its pages on an open engine (no questions).
void escreveRelacaoOrdensServico(MotorImpressao& m, Banco& b, int filial, const QDate& inicio, const QDate& fim,
                                 TipoRelacaoOrdens tipo);

} // namespace krav
