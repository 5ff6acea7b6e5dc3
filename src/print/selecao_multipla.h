#pragma once
// The multi-selection lookup behind the filter buttons: a list of codes of
// one registry table, searched and picked from, whose result is a comma
// list ("1,9" or "'01','03'") the caller uses as an IN list. This is the
// dialog's working part; the window (TFoSelecaoMultipla) only mirrors it.
//
// The list is described by fragments of SQL written in the program (the
// select, where and order parts and the code and description columns):
// they are the only SQL text. What the user types or picks (the search
// value, the codes of the target box) always goes in as a bound parameter,
// and the search column is one of the list's own columns.

#include "data/dataset.h"

#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QStringList>
#include <memory>
#include <vector>

namespace krav {

class Banco;
class Table;

/// What the caller asks for.
struct PedidoSelecaoMultipla {
    QString selectPart;      ///< "SELECT <code col> as Codigo, <descr col> as Descricao ... FROM <table>"
    QString wherePart;       ///< " Where ..." or empty
    QString orderPart;       ///< "Order by ..." or empty
    QString colunaCodigo;    ///< table column behind Codigo
    QString colunaDescricao; ///< table column behind Descricao
    QString campoChave = QStringLiteral("Codigo");
    QString aspas;           ///< "'" for text codes, empty for numbers
    int maximo = 999999;
    /// Values of the ":name" parameters the where part uses (the branch and
    /// the like), bound as every value is.
    QVariantMap parametros;
};

/// The single-choice list of one table's code and description columns
/// (field names of the catalogue, written as the engine wants them).
PedidoSelecaoMultipla pedidoCodigoDescricao(Banco& b, const QString& tabela, const QString& campoCodigo,
                                            const QString& campoDescricao);

/// A grid column of the list beyond Codigo and Descricao.
struct ColunaListaSelecao {
    QString campo;
    QString titulo;  ///< empty: the field name
    int largura = 0;
};

/// One selected entry (the "Seleção" grid).
struct ItemSelecionado {
    QString Codigo;
    QString Descricao;
    QString chave; ///< the key field's value, which makes the result
};

class SelecaoMultiplaLogica {
public:
    static inline const QString MensagemMaximo =
        QStringLiteral("O numero máximo de registros possiveis de selecionar já foi ultrapassado!");

    /// Opening steps 1 to 4: the product and client lists take their fixed
    /// select parts, the list's extra columns and "Pesquisar Em" are set.
    /// `banco`: the database of the list; null is the company's.
    SelecaoMultiplaLogica(const PedidoSelecaoMultipla& pedido, Banco* banco = nullptr);
    ~SelecaoMultiplaLogica();

    const PedidoSelecaoMultipla& pedido() const { return pedido_; }

    // ---- the list ----------------------------------------------------------
    Query QLista;
    /// Widths of Codigo and Descricao (0: the grid's default).
    int larguraCodigo = 0;
    int larguraDescricao = 0;
    std::vector<ColunaListaSelecao> colunasExtras;
    /// Every column the list grid shows, in order.
    QStringList camposGrade() const;
    /// Sets the titles of the extra columns on the list's fields (after each
    /// reload, as the fields are made anew).
    void aplicaTitulos();

    // ---- search controls ---------------------------------------------------
    QStringList CbxCampoPesquisa; ///< "Codigo", "Descricao" and the searchable extras
    QString campoPesquisa = QStringLiteral("Descricao");
    QString EditLocaliza;         ///< upper-case input
    QString CbxFtLogico = QStringLiteral("Contendo"); ///< or "Iniciando"
    bool Btn_SelectFiltroVisivel = false;
    /// -1 none, 0 the title "Codigo", 1 the title "Descricao" is painted yellow.
    int tituloOrdenado = -1;

    /// The list query as Localizar runs it: SQL text and its parameters.
    struct Consulta {
        QString sql;
        QVariantMap parametros; ///< by name, ":ValorPesquisa" among them
        QString erro;           ///< a search value the column cannot take
    };
    Consulta montaConsulta() const;
    /// As the window shows: clears both marks and runs Localizar.
    void FormShow();
    /// Localizar: rebuilds and reruns the list. A value that is not a whole
    /// number for an integer column is told to the user and leaves the list
    /// empty (closed) until the next search.
    void BtnLocalizaClick();
    /// A click on a title: "Codigo" or "Descricao" orders the list by it.
    void DbgListaTitleClick(const QString& campo);

    // ---- the selection -----------------------------------------------------
    std::vector<ItemSelecionado> JSel;
    bool limpou = false;       ///< "Limpa Itens Selecionados" was used
    bool clicouLinha = false;  ///< the user clicked a list row

    /// Adds the list's current row and moves the list to its next row;
    /// false when nothing was added (already selected, empty list, maximum
    /// reached: the last one told to the user).
    bool BtnSelClick();
    void BtnDelClick(int indice);
    void SpeedButton2Click();
    /// Adds the marked rows, or every row of the list when none is marked.
    void Btn_SelectFiltroClick(const std::vector<DataSet::Registro>& marcadas);
    /// Double click on a list row: true when the dialog must confirm now.
    bool DbgListaDblClick();
    /// Step 6 of the opening: selects the codes of the target's text that
    /// the list holds, in the text's order.
    void preSeleciona(const QString& textoAlvo);

    /// The result of the selection in its order: quote + key + quote, joined
    /// by ",". Step 1 of the confirmation (the clicked row when nothing is
    /// selected) is applied first.
    QString Btn_selClick();

private:
    bool adicionaAtual(bool avisaMaximo);
    bool selecionado(const QString& chave) const;
    bool codigoInteiro() const;
    QString colunaDe(const QString& entrada) const;
    Field* campoDaEntrada(const QString& entrada);

    PedidoSelecaoMultipla pedido_;
    QString ordem_;
    /// Entries of "Pesquisar Em" whose field is a whole number, as the list
    /// last showed them (the list may be closed after a failed search).
    QSet<QString> entradasInteiras_;
};

/// Empties the table and appends one row per element of `texto` split at
/// each `separador` (which may be longer than one character), its "Codigo"
/// field holding the element; the part after the last separator counts only
/// when it is not empty.
void CarregaListaCodigos(const QString& separador, const QString& texto, Table& tabela);
/// The elements CarregaListaCodigos appends.
QStringList separaListaCodigos(const QString& separador, const QString& texto);

} // namespace krav
