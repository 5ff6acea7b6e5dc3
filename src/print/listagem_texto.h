#pragma once
// The text-listing frame: every text listing of the system is one
// ConfigListagem (page width, title, heading rows, the record block as
// cells, the page-break rule, group levels, the run's order and audit row)
// walked over a dataset on motorImpressao(). A listing holds no printing
// code of its own, only its configuration and the dataset's range.
//
// Cells are written in the order given, so a long text is overwritten by
// the next cell at its column, never shifted.

#include "print/motor_impressao.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <vector>

namespace krav {

class DataSet;
class Field;

/// What a cell prints for the current record.
using ValorCelula = std::function<QString(DataSet&)>;

/// Where a cell that writes its own text puts it: straight into the page
/// at the cell's row and column, or into a text (a footer's cells, kept
/// until the group closes). Such a cell builds no QString per record.
class SaidaCelula {
public:
    SaidaCelula(MotorImpressao& motor, int linha, int coluna) : motor_(&motor), linha_(linha), coluna_(coluna) {}
    explicit SaidaCelula(QString& texto) : texto_(&texto) {}
    /// Writes `t` after what the cell has written so far.
    void escreve(QStringView t);

private:
    MotorImpressao* motor_ = nullptr;
    QString* texto_ = nullptr;
    int linha_ = 0;
    int coluna_ = 0;
};

/// A cell's text for the current record, written through a SaidaCelula.
using EscritaCelula = std::function<void(DataSet&, SaidaCelula&)>;

/// A group's key for the current record; the group changes when it does.
using ChaveGrupo = std::function<QVariant(DataSet&)>;

/// A field of the walked dataset found by its name once, for cells read on
/// every row: looked up again only when the dataset or its fields change.
class CampoDaListagem {
public:
    explicit CampoDaListagem(QString nome) : nome_(std::move(nome)) {}
    Field& em(DataSet& d);

private:
    QString nome_;
    DataSet* ds_ = nullptr;
    Field* f_ = nullptr;
    int i_ = -1;
};

struct CelulaListagem {
    int coluna = 1;
    ValorCelula valor;
    std::function<bool()> condicao;  ///< empty: always printed
    QString somaDe;                  ///< a total: the sum of this field over the group
    QString formatoSoma;
    EscritaCelula escrita;           ///< set: the cell writes its text itself (valor unused)

    /// A fixed text.
    static CelulaListagem texto(int coluna, const QString& t);
    /// A field as stored.
    static CelulaListagem campo(int coluna, const QString& nome);
    /// A number field through a Format pattern ("%6.6d", "%14.2n").
    static CelulaListagem formato(int coluna, const QString& nome, const QString& padrao);
    /// A date field in the short date format; empty when blank.
    static CelulaListagem data(int coluna, const QString& nome);
    static CelulaListagem expressao(int coluna, ValorCelula v);
    /// A cell that writes its text itself (numbers formatted in place, a
    /// field's text copied), for the cells of a record on every row.
    static CelulaListagem escrevendo(int coluna, EscritaCelula e);
    /// In a footer: the sum of a number field over the records printed in
    /// the group (or the whole listing), through a Format pattern.
    static CelulaListagem total(int coluna, const QString& campo, const QString& padrao);
    /// The same cell, printed only while `c` holds.
    CelulaListagem se(std::function<bool()> c) const;
};

struct LinhaListagem {
    enum class Tipo { Celulas, Tracos, Branco };
    Tipo tipo = Tipo::Celulas;
    std::vector<CelulaListagem> celulas;

    LinhaListagem() = default;
    LinhaListagem(std::initializer_list<CelulaListagem> c) : celulas(c) {}
    /// A row of "-" as wide as the page.
    static LinhaListagem tracos();
    static LinhaListagem branco();
};

/// A group level: when its key changes, the footers of this level and every
/// level inside it (innermost first), a blank row (except before the first
/// group) and the header rows of this level and every level inside it.
/// Footer cells read the group's last record; total cells its sums.
struct GrupoListagem {
    ChaveGrupo chave;
    std::vector<LinhaListagem> cabecalho;
    std::vector<LinhaListagem> rodape;
};

struct ConfigListagem {
    enum class Ordem {
        ConfirmaEDepoisConfigura,  ///< "Confirma Emissao", then the set-up dialog
        ConfiguraEDepoisConfirma,  ///< the set-up dialog, then "Confirma Emissao"
    };

    int largura = 132;
    QString codigoCompactacao = MotorImpressao::Compactada;
    std::function<QString()> titulo;
    QString subtitulo;
    /// A page header of the listing's own instead of the engine's: it
    /// starts the page (ImprimePagina, LimpaPagina), writes its rows and
    /// leaves LinhaAtual on the last of them. `cabecalho` still follows.
    std::function<void(MotorImpressao&)> paginaPropria;
    /// Rows written under the engine's page header, each on the next row.
    std::vector<LinhaListagem> cabecalho;
    /// The record's rows, each on the next row.
    std::vector<LinhaListagem> registro;
    /// Page break: before a record (and before each group row) a new page
    /// starts when the next `linhasTestadas` rows would pass
    /// LinhasPorPagina - margemInferior. Group rows always test one row.
    int linhasTestadas = 1;
    int margemInferior = 0;
    std::vector<GrupoListagem> grupos;
    /// Rows after the last record (total cells: the whole listing's sums).
    std::vector<LinhaListagem> rodapeFinal;
    /// Records for which this is false are skipped.
    std::function<bool(DataSet&)> imprime;
    /// The walk ends at the first record for which this is false.
    std::function<bool(DataSet&)> continua;

    Ordem ordem = Ordem::ConfiguraEDepoisConfirma;
    /// A listing that walks its rows and writes every page itself, the last
    /// one included (ExecutaListagem then opens no dataset). Empty: the
    /// frame walks the dataset.
    std::function<void(MotorImpressao&)> paginas;
    /// Audit row written when the listing starts; none when empty.
    QString janelaAuditoria;
    QString textoAuditoria;
};

/// Writes the listing on an engine already set up and open, walking `dados`
/// from its first record. False when the output failed. A Query is turned
/// forward only (defineSoAvanca) and stays so; set it before the open
/// for PostgreSQL to read it a page at a time.
bool escreveListagem(MotorImpressao& motor, const ConfigListagem& config, DataSet& dados);

/// The whole run: text mode and pitch, set-up dialog and "Confirma Emissao"
/// in the configured order, then the page settings, the output opened, the
/// audit row, the dataset opened by `abreDados` (after the questions), the
/// pages and the output closed. False when the user gave up, the output
/// failed or the data could not be read (told to the user).
bool ExecutaListagem(MotorImpressao& motor, const ConfigListagem& config,
                     const std::function<DataSet&()>& abreDados);

} // namespace krav
