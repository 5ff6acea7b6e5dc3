#pragma once
// The printed price lists: one walk over the branch's products in an index
// order from a start key, range tests on the key compared byte by byte,
// skip rules, level headings, a column table per product and the list's
// own page header (rows 1-6, or the member's variant), repeated for each
// copy with the page count restarting at "Pagina Inicial". Every member is
// a ConfigListaPreco; the screen that runs one is TfoListaPreco.

#include "core/moeda.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <QVariantList>
#include <functional>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

/// The product fields a list prints.
struct ProdutoLista {
    int codReduz = 0;
    QString nome1, nome2, unidPad, clasFisc, situacao, listaPreco, referencia, localiza, marca, sitTribut;
    std::array<QString, 7> nivel; ///< [1]..[6]; a NULL level is ""
    std::array<Moeda, 7> lista{}; ///< [1]..[6]
    Moeda perIpi, perComis1, custoIntermediario, ct;
    QDate dataL1, dataL2;
    QString substTrib;
    Moeda saldo; ///< the month's balance, when the member reads it
};

/// What the screen's boxes hold.
struct OpcoesLista {
    int copias = 1;
    int paginaInicial = 1;
    std::array<QString, 6> nivelInicial{QString(), QStringLiteral("00"), QStringLiteral("000"), QStringLiteral("0000"),
                                        QStringLiteral("000"), QStringLiteral("000000")};
    std::array<QString, 6> nivelFinal{QString(), QStringLiteral("99"), QStringLiteral("999"), QStringLiteral("9999"),
                                      QStringLiteral("999"), QStringLiteral("999999")};
    QString nomeInicial;
    QString nomeFinal = QString(38, QLatin1Char('z'));
    QString nivel6Inicial = QStringLiteral("000000"), nivel6Final = QStringLiteral("999999");
    bool inativos = false;             ///< "Emitir inativos"
    bool niveisPrimeiraPagina = true;  ///< "Niveis na primeira pagina"
    bool classFiscal = false;          ///< "Class.Fiscal"
    bool comissao = false;             ///< "Comissao"
    bool dataAlteracao = false;        ///< "Imp. data alteração"
    int lista = 1;                     ///< " Lista " of model 9
    QString identificacao;             ///< "Identificação"
    // ---- members with an order chooser and one range
    int ordemEscolhida = 0;            ///< index into ConfigListaPreco::ordens
    QString faixaInicial, faixaFinal;  ///< the range boxes of the chosen order
    QString nivel5;                    ///< a level-5 code the list is kept to ("": all)
    QString descricaoNivel5;           ///< its description, for the title
    bool somenteComPreco = false;      ///< "Imprimir somente com preço"
    bool listarCt = true;              ///< "Listar CT"
    bool imprimeLista4 = false;        ///< "Imprime Lista 4"
    std::array<bool, 7> listas{false, true, true, true, true, true, true}; ///< lists ticked, [1]..[6]
    bool comSaldo = false;             ///< "Emitir com saldo"
    bool comCusto = false;             ///< "Emitir com custo"
    bool comMarkup = false;            ///< "Emitir com markup"
    // ---- payment terms (filled by the member before the run)
    std::array<int, 11> prazos{};      ///< the term chosen in chooser [1]..[10]; 0: none
    std::array<QString, 11> tituloPrazo;
    std::array<Moeda, 11> acrescimo{};
    // ---- lists of picked products
    QList<int> codigos;                ///< in the order picked
    QString mesSaldo;                  ///< "YYYYMM": only products with a balance that month
    bool somenteAtivos = false;
    bool tracos = false;               ///< "Imprimir traços entre linhas"
    bool imprimeIpi = false;
    bool porReferencia = false;        ///< " Imprimir ": "Referência"
    std::array<QString, 5> tituloLista; ///< lists 1..4 ("" with "Habilitar" off: null)
    QString subtitulo;                 ///< the standard header's subtitle
    QDate hoje;                        ///< the month of the stock balance (model 10)
};

/// Index orders of the products. `Selecionados` walks the picked codes.
enum class OrdemLista { NivelAlfa, Nome, Classificacao, Codigo, Referencia, ClasFisc, Selecionados };

/// A level heading: the level's description written at `coluna` when it
/// changes; `paginaNova` forces a new page first (a description was
/// remembered and the row is past 7).
struct TituloNivel {
    int nivel = 2;
    int coluna = 1;
    std::function<bool(int fatModNf)> paginaNova;
    /// Compares the level's code instead of its description; with
    /// `cascata` the codes of levels 1 to `nivel` (a new upper level
    /// writes this one again).
    bool porCodigo = false;
    bool cascata = false;
    /// The middle dot and first-page rules of "Niveis na primeira pagina";
    /// off: a change is always written.
    bool regraPrimeiraPagina = true;
    int linhasAntes = 0;  ///< rows advanced before the description
    int linhasDepois = 1; ///< rows advanced after it (then the page test)
};

/// A cell of a row: nothing is written when the text is empty.
struct ColunaLista {
    int coluna = 1;
    std::function<QString(const ProdutoLista&, const OpcoesLista&)> valor;
};

/// What the page header's title rows need.
struct DadosCabecalho {
    const OpcoesLista& opcoes;
    const QStringList& nomesListas; ///< lists 1..6 at [0]..[5] ("" when missing)
    int fatModNf;
    const ProdutoLista* produto = nullptr; ///< the product that opened the page
    std::function<QString(int nivel, const QString& codigo)> descricao; ///< a level's description
};
using TitulosLista = std::function<std::vector<std::pair<int, QString>>(const DadosCabecalho&)>;

struct ConfigListaPreco {
    QString tela;      ///< the screen's object name
    QString legenda;   ///< its caption
    int senha = 0;     ///< operation password asked at first paint (0: none)
    int largura = 132;
    OrdemLista ordem = OrdemLista::NivelAlfa;
    /// Between module and branch on row 1.
    QString separadorModulo = QStringLiteral(":");
    /// Row 3's title.
    std::function<QString(const OpcoesLista&)> titulo;
    /// The title rows under the first dash line, each followed by the
    /// frame's dash line when it is the last.
    std::vector<TitulosLista> titulos;
    std::vector<TituloNivel> niveis;
    /// Rows beyond the level range and activity that are left out.
    std::function<bool(const ProdutoLista&, const OpcoesLista&)> omite;
    /// The first key past the end ends the walk (else it is skipped).
    bool terminaNoFim = true;
    /// The product row's columns for the installation.
    std::function<std::vector<ColunaLista>(int fatModNf)> linha;
    /// Rows after the product row, each on the next row after a page test.
    std::function<std::vector<std::vector<ColunaLista>>(const OpcoesLista&)> linhasSeguintes;
    /// Installations where the screen stays open after printing.
    QList<int> ficaAberta;
    bool sempreAberta = false; ///< in every installation

    // ---- variants of the walk
    /// The order chooser's items (empty: `ordem` alone) and their captions.
    std::vector<std::pair<QString, OrdemLista>> ordens;
    /// The chooser starts empty and "OK" asks for an order ("Ordem indefinida").
    bool semOrdemInicial = false;
    /// Where the walk starts and the range test of a row (<0 before the
    /// range: skipped; >0 past it: ends the walk or is skipped). Empty: the
    /// level and name range of model 1.
    std::function<QVariantList(const OpcoesLista&, OrdemLista)> inicio;
    std::function<int(const ProdutoLista&, const OpcoesLista&, OrdemLista)> posicao;
    /// Level headings are written only in this order (empty: every order).
    std::optional<OrdemLista> niveisSoNaOrdem;
    /// The remembered level codes start as those of the walk's first row.
    bool niveisDaPrimeiraLinha = false;
    /// Rows added before the page test and before the product row, and the
    /// test's margin: a new page when LinhaAtual > LinhasPorPagina - margem.
    int avancoAntesTeste = 1, avancoAntesLinha = 0, margem = 4;

    // ---- the page header
    /// Header S (the engine's standard header) with this title and the
    /// options' subtitle; empty: header L.
    std::function<QString(const DadosCabecalho&)> tituloPadrao;
    /// Header L: a row between the title and the first dash line.
    std::function<QString(const DadosCabecalho&)> linha4;
    /// Rows after the titles' dash line (an empty text: an empty row).
    std::vector<TitulosLista> aposTracos;
    /// Page numbers start at "Pagina Inicial" (header L) or at 1.
    bool usaPaginaInicial = true;
    /// Filled in the options before a run (terms, the balance month...).
    std::function<void(Banco&, int filial, OpcoesLista&)> prepara;
    /// A column that needs one read per batch of products (a balance).
    bool leSaldos = false;
    /// The set-up dialog comes before "Confirma Emissao".
    bool configuraAntes = false;
    /// Installations where the page is 80 columns wide.
    QList<int> estreitaEm;

    /// The screen's boxes beyond model 1's.
    enum Caixa {
        SemNiveis = 1,       ///< no level range boxes
        SemNomes = 2,        ///< no name range boxes
        SemCopias = 4,       ///< no "Copias", "Pagina Inicial", "Emitir inativos"
        Faixa = 8,           ///< the order chooser's range boxes
        Prazos = 16,         ///< the ten term choosers and "Imprime Lista 1..6"
        Saldo = 32,          ///< "Emitir com saldo"
        Nivel5 = 64,         ///< the level-5 chooser and "Imprimir somente com preço"
        ListasCt = 128,      ///< "Listar CT", "Lista 2", "Lista 3", "Imprime Lista 4"
        SemClassFiscal = 256 ///< no "Class.Fiscal" / "Comissao" / date boxes
    };
    int caixas = 0;
    /// The range boxes' defaults per order (Faixa), and their masks' width.
    std::function<std::pair<QString, QString>(OrdemLista)> faixaPadrao;
    QString nomeFaixaInicial = QStringLiteral("meInicial"), nomeFaixaFinal = QStringLiteral("meFinal");
};

/// Model 1, model 8 and model 9.
const ConfigListaPreco& listaPrecoModelo1();
const ConfigListaPreco& listaPrecoModelo8();
const ConfigListaPreco& listaPrecoModelo9();
/// Models 3, 5, 6 (prices by payment term), 7 and 10.
const ConfigListaPreco& listaPrecoModelo3();
const ConfigListaPreco& listaPrecoModelo5();
const ConfigListaPreco& listaPrecoModelo6();
const ConfigListaPreco& listaPrecoModelo7();
const ConfigListaPreco& listaPrecoModelo10();
/// The lists of picked products: model 2 and that of installations 150/160.
const ConfigListaPreco& listaPrecoModelo2();
const ConfigListaPreco& listaPrecoSelecao150();

/// The term title of a payment term's days: "30/60/90" (a day "0" left
/// out, an empty day kept).
QString tituloPrazo(const std::array<QString, 11>& dias);
/// A term price: the list price times (1 + increase / 100), each step to
/// four decimals (the factor is rounded before it multiplies).
Moeda precoPrazo(Moeda lista, Moeda acrescimo);

/// Writes every copy, each ending with its last page, on an engine already
/// set up and open.
void escreveListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes,
                       int filial, int fatModNf);

/// A list written one product at a time ("Avulsa"): the first product
/// opens the set-up dialog and the output, each product is written as it
/// comes, `fecha` outputs the pending page and closes the output.
class ListaAvulsa {
public:
    ListaAvulsa(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config);
    /// False when the branch has no such product (nothing written).
    bool produto(int codigo, const OpcoesLista& opcoes);
    void fecha();
    bool aberta() const { return aberta_; }

private:
    MotorImpressao& motor_;
    Banco& b_;
    const ConfigListaPreco& config_;
    bool aberta_ = false;
};

/// The name of a product of the current branch ("" when it has none).
QString nomeProdutoLista(Banco& b, int filial, int codigo);

const ConfigListaPreco& listaPrecoAvulsa();

/// The page width for the installation.
int larguraLista(const ConfigListaPreco& config, int fatModNf);

/// The run behind "OK" on the text-listing frame: "Confirma Emissao", the
/// set-up dialog, the pages of the current branch, the output closed.
/// False when declined or the output failed.
bool ImprimeListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes);

} // namespace krav
