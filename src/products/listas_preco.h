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
    Moeda perIpi, perComis1, custoIntermediario;
    QDate dataL1, dataL2;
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
    bool inativos = false;             ///< "Emitir inativos"
    bool niveisPrimeiraPagina = true;  ///< "Niveis na primeira pagina"
    bool classFiscal = false;          ///< "Class.Fiscal"
    bool comissao = false;             ///< "Comissao"
    bool dataAlteracao = false;        ///< "Imp. data alteração"
    int lista = 1;                     ///< " Lista " of model 9
    QString identificacao;             ///< "Identificação"
};

enum class OrdemLista { NivelAlfa, Nome };

/// A level heading: the level's description written at `coluna` when it
/// changes; `paginaNova` forces a new page first (a description was
/// remembered and the row is past 7).
struct TituloNivel {
    int nivel = 2;
    int coluna = 1;
    std::function<bool(int fatModNf)> paginaNova;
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
    /// Installations where the screen stays open after printing.
    QList<int> ficaAberta;
};

/// Model 1, model 8 and model 9.
const ConfigListaPreco& listaPrecoModelo1();
const ConfigListaPreco& listaPrecoModelo8();
const ConfigListaPreco& listaPrecoModelo9();

/// Writes every copy, each ending with its last page, on an engine already
/// set up and open.
void escreveListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes,
                       int filial, int fatModNf);

/// The run behind "OK" on the text-listing frame: "Confirma Emissao", the
/// set-up dialog, the pages of the current branch, the output closed.
/// False when declined or the output failed.
bool ImprimeListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes);

} // namespace krav
