#pragma once
// The receivable-note run ("Emissão de Duplicatas") without its window:
// the range and check boxes as typed, the selection of the branch's
// receivables, the issuer block and per-note values every layout reads,
// the layout chosen by the installation's model, and the mark left on each
// note printed. Layouts are plain functions over one NotaDuplicata.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

/// What every note layout reads besides the receivable: the run's copies
/// and addendum, the issuer block, and the values of the note at hand.
struct ContextoDuplicata {
    int DupCopias = 1;
    QString DupAditivo;
    QString DupEmpNome, DupEmpEndereco, DupEmpBairro, DupEmpCepCidadeUf, DupEmpCidade, DupEmpCnpj, DupEmpIE,
        DupEmpFone, DupEmpFax;
    QString DupPracaPagto;
    QString DupCidadeInstalacao;  ///< the city the installations' forms name as the place of payment
    QString DupVencTexto;
    QDate DupDataDesc;
    Moeda DupJuroDia;
};

/// The receivable row's fields the run and the layouts read.
struct DuplicataNota {
    int filial = 0;
    QString sistema;
    int codClifor = 0;
    QString duplicata;
    QDate dataEnt;
    int nota = 0;
    int tdocCod = 0;
    int codBanco = 0;
    int codVend1 = 0;
    Moeda valor;
    Moeda valorNota;
    double perDesc = 0;
    int descAteVct = 0;
    QDate dataEmi;
    QDate dataVen;
    QString tipoVcto;
    QString obs1;
    QString contrato;
    int contratante = 0;
    bool emitiuDuplicata = false;
    bool notaNula = false, vendedorNulo = false;  ///< `Nota`, `Cod_Vend1` blank: printed as empty texts
};

/// The client row's fields (empty texts when the client is missing).
struct ClienteNota {
    bool encontrado = false;
    int codClifor = 0;
    QString nome, endereco, numero, complemento, bairro, cidade, estado, cep;
    QString endCob, numCob, complCob, baiCob, cidCob, estCob, cepCob;
    QString cgc, inscEst, dddFone1, telefone1, fax;
};

/// One note as a layout gets it.
struct NotaDuplicata {
    DuplicataNota dup;
    ClienteNota cliente;
    QString bancoAbrev;    ///< the receivable's bank `Abrev`
    QString vendedorNome;  ///< its first seller's name
    QString extenso;       ///< the value in words followed by 200 " *"
    QString ocCliente;     ///< the invoice's client purchase order, read for the forms that print it
    ContextoDuplicata ctx;
};

struct FormularioDuplicata;

/// The layout a run uses: the two generic ones of "Imprime Rascunho", the
/// graphic rows of the graphic installations, the pre-printed form of the
/// installation's model, or none (nothing printed, the note still marked).
struct EscolhaLayout {
    enum class Tipo { Completa, Rascunho, GraficoComValorNota, GraficoSemValorNota, Formulario, Nenhum };
    Tipo tipo = Tipo::Nenhum;
    const FormularioDuplicata* formulario = nullptr;
};
EscolhaLayout layoutDuplicata(int modeloNf, bool rascunho, bool completa);

/// The client row of a branch; `encontrado` false and empty texts when missing.
ClienteNota clienteDuplicata(Banco& b, int filial, int codigo);

/// Days late charge: Trunc(valor × monthly % / 30) / 100, cut to cents.
Moeda juroDiaDuplicata(Moeda valor, Moeda jurosMensal);
/// The value in words followed by 200 " *".
QString extensoDuplicata(Moeda valor);

class EmiteDuplicataLogica {
public:
    explicit EmiteDuplicataLogica(Banco& b);

    // ---- the boxes, as typed ----------------------------------------------
    QString meEmissaoIni, meEmissaoFim;
    QString meCodigoInicial, meCodigoFinal;
    QString meDupliInicial, meDupliFinal = QStringLiteral("zzzzzzzzzz");
    QString meDocInicial = QStringLiteral("0"), meDocFinal = QStringLiteral("999999");
    QString meBancoIni = QStringLiteral("0"), meBancoFim = QStringLiteral("99999999");
    QString meJuroMensal = QStringLiteral("0");
    QString meNumCopias = QStringLiteral("1");
    QString meAditivo;
    bool ChkImprRascunho = false;
    bool ChkImprCompleta = false;
    bool ChkImpraVista = false;
    bool ChkImprComJuros = false;
    bool ChkImprSoEmAberto = false;
    bool cbReemissao = false;
    QString meDataJur;

    /// Opening: empty emission dates and the interest date become today (a
    /// caller's dates stand); the monthly interest "0".
    void FormShow(const QDate& hoje);

    /// Receivable numbers the run takes ("Andamento"), in order; tests and
    /// the window read it.
    std::function<void(const QString&)> andamento;

    struct Resultado {
        bool executado = false;    ///< false: a box was refused, nothing printed
        int impressas = 0;         ///< notes handed to a layout or the work table
        int marcadas = 0;
        bool fechaTela = false;    ///< the models whose screen closes after a run
    };
    /// "Gerar". Numbers in the boxes are checked first; a bad one is told
    /// and nothing is printed.
    Resultado BotaoGerarClick(MotorImpressao& m);

    /// The context of the last run (the issuer block of the last note).
    const ContextoDuplicata& contexto() const { return ctx_; }
    /// Rows appended to the work table by the last graphic run.
    int linhasGraficas() const { return linhasGraficas_; }

private:
    struct Faixas;
    std::optional<Faixas> leFaixas();
    void preencheEmitenteFilial();
    bool selecionada(const DuplicataNota& d, const Faixas& f);
    Moeda saldoAberto(const DuplicataNota& d);
    bool marca(const DuplicataNota& d, Moeda jurosMensal);

    Banco& banco_;
    ContextoDuplicata ctx_;
    int linhasGraficas_ = 0;
};

} // namespace krav
