#pragma once
// The field list of a registry screen: one entry per control of its edit
// area, from which the frame builds the panel (pages, groups, labels, the
// controls themselves), the grid's columns and titles, and the unbound
// ("buffered") values a screen fills from the row and writes back on save.
// A registry screen is then a configuration: its list of entries, its
// pages, its search orders and its named rules.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace krav {

class CadastroLogica;
class Table;

/// What control an entry gets.
enum class TipoControle {
    Nenhum,      ///< no control: a grid column only
    Edit,        ///< one-line text
    Mascara,     ///< one-line text with an edit mask
    Data,        ///< a date typed as dd/mm/yyyy
    Memo,        ///< several lines (always buffered)
    Check,       ///< a check box over a Boolean field
    Radio,       ///< radio buttons, each storing its value
    ComboFixo,   ///< a fixed list, each item storing its value
    ComboLookup, ///< a list read from another table (code shown by description)
};

/// Letter case of what is typed.
enum class Caixa {
    Livre,     ///< as typed (upper-cased when the screen asks for upper case)
    Maiuscula, ///< always upper case
    Minuscula, ///< always lower case, whatever the screen asks
};

/// One item of a fixed list or radio group: its text and the value stored.
struct OpcaoFixa {
    QString texto;
    QVariant valor;
};

/// One control of a registry screen.
struct CampoCadastro {
    /// Field of the screen's table; empty: a read-only value the screen
    /// fills itself (never written back).
    QString campo;
    QString controle; ///< control name ("EdNome", "MeCgc"); empty: grid only
    QString rotulo;   ///< caption beside the control
    QString dica;     ///< hint (tool tip)
    QString pagina;   ///< edit page caption; empty: the first edit page
    /// Group box caption; "[Nome]" is a panel without caption whose
    /// object name is Nome; empty: no group.
    QString grupo;
    TipoControle tipo = TipoControle::Edit;
    /// Edit mask in the stored notation: "9" an optional digit, "0" a
    /// required one, then ";1;" and the blank character ("99999;1; ").
    QString mascara;
    int tamanho = 0;  ///< most characters typed; 0: the field's size
    /// How the value shows in the grid and while browsing ("#,##0.00");
    /// empty: as stored.
    QString formato;
    Caixa caixa = Caixa::Livre;
    /// Unbound: filled from the row by CarregaCamposTela and written back
    /// by the save, instead of editing the row as it is typed.
    bool buffer = false;
    bool somenteLeitura = false;
    bool oculto = false;     ///< what is typed shows as "*" (passwords)
    /// A buffered check over a text field: the texts stored ticked and
    /// not ticked ("S", "N"); empty: the field is Boolean.
    QString marcado, desmarcado;
    bool mesmaLinha = false; ///< beside the previous entry, not below it
    /// Combo boxes: the lookup list is read again each time it drops down
    /// (other screens may have added rows), and the drop-down's least width
    /// in pixels (0: the box's own).
    bool recarregaAoAbrir = false;
    int larguraLista = 0;
    std::vector<OpcaoFixa> opcoes; ///< Radio and ComboFixo
    /// ComboLookup: the table read, its key (stored in `campo`) and the
    /// field shown; the rows are those of the branch when the table has the
    /// screen's branch field.
    QString tabelaLookup, chaveLookup, descricaoLookup;
    /// ComboLookup: the branch whose rows are listed; -1: the current one.
    int filialLookup = -1;
    /// ComboLookup over a table the screen's row does not share a branch
    /// field with: the list's own branch field (rows of `filialLookup`),
    /// its order ("Cod_Reduz;Nome"; empty: the shown field) and whether
    /// each item shows its key after the text ("NOME - 12").
    QString campoFilialLookup, ordemLookup;
    bool chaveNaLista = false;
    /// ComboLookup: a condition of the configuration's own on the list's
    /// rows ("Cod_Clifor < 950000"); never built from typed text.
    QString condicaoLookup;
    QString tituloGrade;   ///< the grid column's title; empty: the caption, else the field
    int posicaoGrade = -1; ///< the grid column's position; -1: not in the grid
    QString visivel;       ///< rule name; empty: always
    QString habilitado;    ///< rule name; empty: whenever the screen edits
    /// The field is of a second cursor of the screen (ConfigCadastro::cursores,
    /// by name) rather than of its table; such an entry is unbound.
    QString cursor;
};

/// A second cursor of a registry screen, which entries name
/// (CampoCadastro::cursor): read from its current row, written into it by
/// the save, cancelled with the screen's row.
struct CursorCadastro {
    /// The cursor; null while the screen has not opened it.
    std::function<Table*(CadastroLogica&)> tabela;
    /// "Filial;Cod_Clifor": the row sharing the screen's row's key (same
    /// names in both tables), which the frame finds, puts into edit
    /// (appended with the key when missing) and posts with the screen's
    /// row, in one transaction. Empty: the screen positions and holds the
    /// cursor's row itself.
    QString chave;
};

/// An edit page: shown in the edit and consult states when its rule holds.
struct PaginaCadastro {
    QString titulo;
    QString visivel; ///< rule name; empty: always
};

/// A named rule of a screen (visibility, enabling).
using RegraCadastro = std::function<bool(const CadastroLogica&)>;

/// One item of the list's search orders.
struct OrdemPesquisa {
    QString item;   ///< the combo's text
    QString indice; ///< index; empty: the primary key
    QString rotulo; ///< the label above the search edit
    /// The key of the nearest row from the typed text (after the branch,
    /// which the frame adds when the screen has one); nullopt: the text is
    /// refused (the function has told the user).
    std::function<std::optional<QVariantList>(const QString& texto)> chave;
    /// When set, entering the search edit runs it instead: it returns the
    /// chosen code (0 or nothing: none), and the order becomes the first.
    std::function<int()> dialogo;
    /// When the key refuses the text: what the search edit is reset to.
    std::function<QString(const QString& texto)> corrige = {};
    /// Instead of a key: the first row whose field starts with the text,
    /// case ignored (the order keeps the index it found).
    QString campoPrefixo = {};
    /// The list moves only to a row whose key is exactly the text's (else
    /// it stays), rather than to the nearest.
    bool exata = false;
};

// ---- helpers, free of widgets ---------------------------------------------

/// Converts a stored edit mask ("90/90/0000;1;_": "9" optional digit, "0"
/// required digit) to Qt's notation, where the two letters mean the
/// reverse ("09/09/9999;_").
QString mascaraQt(const QString& mascara);
/// What a masked entry stores of its text: with ";0;" masks the mask's
/// literal characters ("." of "##.###") are dropped, else all of it.
QString textoGuardado(const QString& texto, const QString& mascara);

/// Applies a case rule to typed text.
QString aplicaCaixa(const QString& texto, Caixa caixa, bool maiusculas);

/// The grid's columns in their positions, and the title of each.
QStringList colunasDaLista(const std::vector<CampoCadastro>& campos);
QString tituloDaColuna(const CampoCadastro& c);

/// A search key from a typed whole number; other text is told with the
/// conversion message and refused.
std::optional<QVariantList> chaveInteira(const QString& texto);

/// Appends an entry of `campo` with its control and caption (an edit,
/// unless the caller changes it) and returns it for the rest.
CampoCadastro& acrescentaCampo(std::vector<CampoCadastro>& campos, const char* campo, const char* controle,
                               const char* rotulo);
/// Makes an entry a buffered box over an "S"/"N" text field.
CampoCadastro& caixaSN(CampoCadastro& e);

/// An entry that is only a grid column.
CampoCadastro colunaGrade(const QString& campo, int posicao, const QString& titulo = QString());

} // namespace krav
