#pragma once
// A dataset seen by a QTableView. The model reads the dataset's rows in its
// own order through leLinhas, a page at a time as the view scrolls
// (canFetchMore/fetchMore), so a grid over a large table never reads more
// than what was shown; the dataset's cursor is never moved by the reading.
// The model follows the dataset's notices: it reloads on open, close and
// reload, and tracks which loaded row is the dataset's current one.

#include "data/dataset.h"
#include "ui/campo_dados.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace krav {

/// How a grid paints a row: the colour of its text and its weight.
struct EstiloLinha {
    QColor cor = Qt::black;
    bool negrito = false;
    bool operator==(const EstiloLinha&) const = default;
};

class ModeloDataSet : public QAbstractTableModel, private ObservadorDataSet {
    Q_OBJECT
public:
    explicit ModeloDataSet(QObject* parent = nullptr);
    ~ModeloDataSet() override;

    /// The dataset shown (null: none). It must outlive the model or be
    /// unbound first.
    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return vinculo_.dataSet(); }

    /// Fields shown as columns, by name; empty shows every data field.
    void setCampos(const QStringList& nomes);
    const QStringList& campos() const { return nomes_; }
    /// A column's title kept by the model (the dataset's fields may not
    /// exist yet, or be made again when it opens); it wins over the
    /// field's DisplayLabel.
    void setTitulo(const QString& campo, const QString& titulo);
    /// Field of a column (null out of range).
    Field* campo(int coluna) const;

    /// A search grid: when the dataset jumps to a row not among those read
    /// (a seek), the grid starts again at that row, a page from it, without
    /// first reading on toward it (which never reaches a row far down a large
    /// table). Off by default.
    void setRecomecaNoAtual(bool sim) { recomeca_ = sim; }
    bool recomecaNoAtual() const { return recomeca_; }

    /// Rows read per fetch (at least 1; default 100).
    void setTamanhoPagina(int n);
    int tamanhoPagina() const { return pagina_; }

    /// Whether the rows loaded begin at the list's first row (a grid shown
    /// from a row further down, a reload that landed there, has rows
    /// before it to read).
    bool noInicio() const { return inicio_; }
    /// Reads the rows just before the first loaded one, a page of them, and
    /// puts them in front (the view keeps its current row); how many.
    int leAntesDaPrimeira();

    /// Model row of the dataset's current row, or -1 when that row is not
    /// among the rows loaded (or is a row being inserted).
    int linhaAtual() const { return atual_; }
    /// Makes the row the dataset's current one (DataSet::vaiPara; a pending
    /// edit is posted first and may throw).
    void vaiParaLinha(int linha);
    const DataSet::Registro& registro(int linha) const { return linhas_[size_t(linha)]; }
    /// Text shown in a cell.
    QString texto(int linha, int coluna) const
    {
        if (const QString* feito = textoFeito(linha, coluna))
            return *feito;
        return textoPedido(linha, coluna);
    }

    /// The screen's rule for how a row is painted, from the row's texts
    /// (texto). A row's look is worked out once and kept with its texts,
    /// made again whenever they are (the row changed, edited, read again);
    /// the row in edit is worked out at each ask.
    using RegraEstilo = std::function<EstiloLinha(const ModeloDataSet&, int linha)>;
    void setRegraEstilo(RegraEstilo regra);
    /// The row's look by the rule (the plain one without a rule or out of
    /// range). A view asks it for every cell it paints.
    const EstiloLinha& estiloLinha(int linha) const
    {
        if (size_t(linha) < estiloFeito_.size() && estiloFeito_[size_t(linha)])
            return estilos_[size_t(linha)];
        return estiloPedido(linha);
    }

    /// Fields the user may type into in the grid's cell (none by default:
    /// every grid is read-only unless its screen asks). A typed cell is
    /// written at once: the row edited (under its lock), the value set and
    /// posted; a refused value or post is shown and leaves the row as stored.
    void setCamposEditaveis(const QStringList& nomes);
    bool editavel(int coluna) const;
    bool temEditaveis() const { return !editaveis_.isEmpty(); }
    /// Asked before a typed value is written (the field, the text typed):
    /// false refuses it (the rule said why) and nothing is written.
    std::function<bool(Field&, const QString&)> aceitaCelula;
    /// Writes `texto` into the cell at once; true when stored.
    bool gravaCelula(int linha, int coluna, const QString& texto);
    /// What the grid's editor handed over (setData) is written just after
    /// the editor has closed, never inside it: the write may ask, show a
    /// refusal and reload the rows. A window closing first writes it here;
    /// false when it was refused (nothing pending: true).
    bool gravaPendente();

    /// A view asks an index of every cell it paints, and a delegate more
    /// of its row: answered here without the base's virtual counts.
    QModelIndex index(int linha, int coluna, const QModelIndex& pai = QModelIndex()) const override
    {
        if (pai.isValid() || size_t(linha) >= linhas_.size() || size_t(coluna) >= colunas_.size())
            return QModelIndex();
        return createIndex(linha, coluna);
    }
    int rowCount(const QModelIndex& pai = QModelIndex()) const override;
    int columnCount(const QModelIndex& pai = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    /// Qt's item delegate asks a painted cell's seven roles in one call:
    /// answered together, the roles without an answer left empty at once.
    void multiData(const QModelIndex& indice, QModelRoleDataSpan papeis) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& pai) const override;
    void fetchMore(const QModelIndex& pai) override;

signals:
    /// The dataset's current row is now this model row (-1: not loaded).
    void linhaAtualMudou(int linha);

private:

    void avisoDataSet(DataSet& ds, AvisoDataSet a) override;
    /// `primeira`: the grid's first rows of an opening or of a new dataset.
    void recarrega(int quantas, bool primeira = false);
    void resolveColunas();
    std::vector<Field*> camposDasColunas() const;
    void somaCamposLidos();
    void defineAtual(int linha);
    int localizaAtual() const;
    /// Reads on from the last row read until the dataset's current row is
    /// among them (at most kLinhasAteAtual rows in all); its index or -1.
    int leAteAtual(bool avisa);
    /// The current row is not among the rows reading on reaches: the rows
    /// shown start again at it (its index, 0), or -1 with no current row.
    int ancoraNaAtual();
    static constexpr int kLinhasAteAtual = 100;
    void mudouLinhaAtual();
    std::vector<DataSet::Registro> lidas(std::vector<DataSet::Registro> linhas) const;
    /// The text of a data cell, made when the view first asks for it (with
    /// the row's other cells of the columns asked before) and kept while
    /// the row is held unchanged: a view paints every visible cell again at
    /// each repaint, and never asks for the columns right of what it shows
    /// or the rows below. Look-up and calculated columns and the row being
    /// edited are made at each ask.
    const QString& textoGuardado(int linha, int coluna) const;
    /// Drops the kept texts of one row, or of every row (-1).
    void esqueceTextos(int linha = -1) const;
    /// A view paints each visible cell again and again: the text kept for
    /// a data cell, made with the column's mask still the one it has, is
    /// answered without asking its field (the current row in edit paints
    /// from the fields and goes the long way); null otherwise.
    const QString* textoFeito(int linha, int coluna) const
    {
        const size_t largura = formatosTextos_.size();
        const size_t i = size_t(linha) * largura + size_t(coluna);
        if (size_t(coluna) >= largura || size_t(linha) >= linhas_.size() || i >= feitos_.size() || !feitos_[i])
            return nullptr;
        if (linha == atual_ && emEdicao())
            return nullptr;
        const QString& formato = colunas_[size_t(coluna)]->DisplayFormat;
        const QString& feito = formatosTextos_[size_t(coluna)];
        if (formato.constData() != feito.constData() || formato.size() != feito.size())
            return nullptr;
        return &textos_[i];
    }
    QString textoPedido(int linha, int coluna) const;
    /// A cell's alignment (none for an index of no cell).
    const QVariant& alinhamento(const QModelIndex& indice) const;
    /// A numeric column's cells are aligned right.
    bool aDireita(int coluna) const { return size_t(coluna) < numericas_.size() && numericas_[size_t(coluna)]; }
    /// data()'s text not kept and the editor's value.
    QVariant dadoPedido(const QModelIndex& indice, int papel) const;
    const EstiloLinha& estiloPedido(int linha) const;
    bool emEdicao() const;

    VinculoDataSet vinculo_{this};
    QStringList nomes_;
    QHash<QString, QString> titulos_; ///< by field name in lower case
    std::vector<Field*> colunas_;
    quint64 geracaoColunas_ = 0; ///< the dataset's geracaoCampos() the columns were found in
    std::vector<DataSet::Registro> linhas_;
    mutable std::vector<QString> textos_;  ///< by row, then column
    /// by row, then column: the cell's text is made (data columns only)
    mutable std::vector<char> feitos_;
    /// by column: the view has asked for its text (data columns only)
    mutable std::vector<char> pedidas_;
    mutable std::vector<QString> formatosTextos_; ///< each column's DisplayFormat the texts were made with
    RegraEstilo regraEstilo_;
    mutable std::vector<EstiloLinha> estilos_; ///< by row, kept with its texts
    mutable std::vector<char> estiloFeito_;    ///< by row: estilos_ holds its look
    mutable EstiloLinha estiloEmEdicao_;       ///< the row in edit's, of the last ask
    std::vector<char> numericas_; ///< by column: aligned right
    bool fim_ = true;
    bool inicio_ = true;
    int pagina_ = 100;
    int atual_ = -1;
    bool recomeca_ = false;
    QStringList editaveis_; ///< in lower case
    struct Pendente {
        DataSet::Registro linha;
        QString campo, texto;
    };
    std::optional<Pendente> pendente_;
    bool gravaNoRegistro(const DataSet::Registro& linha, const QString& campo, const QString& texto);
};

} // namespace krav
